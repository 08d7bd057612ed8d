// The pointer: hovering, stroking, clicks and double clicks, dragging and throwing, the context
// menu and its commands.

#include "Services/Pet/Controller/PetController.h"

#include "Services/Pet/Art/PetArt.h"
#include "Services/Pet/Stage/PetPanel.h"

#include "Services/Pet/PetRandom.h"

#include <QLineF>

#include <algorithm>
#include <cmath>

void PetController::mouseMoved(QPointF point, double dx, QPointF global) {
    m_pointer = global;
    if (!onPet(point)) {
        m_hovering = false;
        return;
    }
    if (!m_hovering) {
        m_hovering = true;
        hoverBegan(global);
    }
    hoverMoved(dx);
}

void PetController::hoverBegan(QPointF global) {
    if (m_state != State::idle && m_state != State::walk)
        return;
    haltMotion();
    m_state = State::notice;
    face(global.x() > shownX() + m_species.size.width() / 2);
    play(m_species.notice);
    schedule(PetRandom::real(3, 5), [this] { decide(); });
}

void PetController::hoverMoved(double dx) {
    if ((m_state != State::idle && m_state != State::notice) || dx == 0)
        return;
    const double sign = dx > 0 ? 1 : -1;
    if (sign == m_strokeSign) {
        m_strokeTravel += std::fabs(dx);
        return;
    }
    if (m_strokeTravel > 6) {
        const double t = media();
        m_strokeTimes.removeIf([t](double s) { return t - s >= 1.5; });
        m_strokeTimes.append(t);
        if (m_strokeTimes.size() > 2) {
            m_strokeTimes.clear();
            haltMotion();
            m_state = State::notice;
            play(m_species.happy);
            hearts();
            schedule(2.6, [this] { decide(); });
        }
    }
    m_strokeSign = sign;
    m_strokeTravel = std::fabs(dx);
}

void PetController::pressed(QPointF point, int clickCount, QPointF global) {
    m_pointer = global;
    if (const std::function<void()> action = tapTarget(point)) {
        m_isPressed = false;
        action();
        return;
    }
    m_isPressed = onPet(point);
    if (!m_isPressed)
        return;
    m_dragStart = global;
    // Where the pointer took the pet: it stays under the pointer there while held.
    m_grabOffset = global - (m_panelFrame.topLeft() + m_stage.shown(m_rig).position);
    m_dragSamples.clear();
    if (clickCount == 2 && m_state != State::scene && m_state != State::drowsy && m_state != State::sleep &&
        m_species.special)
        run(m_species.special());
}

void PetController::dragged(QPointF global) {
    m_pointer = global;
    if (!m_isPressed)
        return;
    if (m_state != State::drag) {
        if (std::hypot(global.x() - m_dragStart.x(), global.y() - m_dragStart.y()) <= 3)
            return;
        beginDrag();
    }
    const QPointF at = global - m_grabOffset;
    holdAt(at);
    const double t = media();
    m_dragSamples.removeIf([t](const auto &s) { return t - s.second >= 0.08; });
    m_dragSamples.append({at, t});
}

QPointF PetController::heldPoint() const {
    return m_panelFrame.topLeft() + m_stage.position(m_rig);
}

void PetController::holdAt(QPointF at) {
    const QSizeF size = m_species.size;
    const QPointF anchor = m_stage.anchor(m_rig);
    // The pet about its rig's place, with room to dangle (the turn swings its corners out) and
    // for a glow; then the bubbles it carries.
    const double swing = std::ceil(std::max(6.0, 0.2 * std::max(size.width(), size.height())));
    constexpr double margin = 2; // between a bubble and the frame's edge
    const QRectF body(-anchor.x() * size.width(), -anchor.y() * size.height(), size.width(), size.height());
    QRectF box = body.adjusted(-swing, -swing, swing, swing);
    const std::optional<QRectF> screen = screenFrameAt(at);
    // Each bubble where it was said about the pet, unless the screen's edge would push it onto the
    // pet's body (a pet held at a top corner): then below the pet, else beside it, where the push
    // moves it only along the pet. Only its tail may reach over the pet.
    const double tail = std::max(TextArt::metrics(BubbleStyle::small).bodyBottom,
                                 TextArt::metrics(BubbleStyle::comic).bodyBottom) +
                        1;
    const QRectF onScreen = body.translated(at);
    const auto pushed = [&](const QRectF &placed) {
        return placed.translated(intoRoom(placed, screen->adjusted(margin, margin, -margin, -margin)));
    };
    const auto clear = [&](const QRectF &placed) {
        return !pushed(placed).adjusted(0, tail, 0, 0).intersects(onScreen);
    };
    QHash<quint64, QPointF> offsets;
    for (auto it = m_heldBubbles.begin(); it != m_heldBubbles.end();) {
        if (!m_stage.exists(it.key())) {
            it = m_heldBubbles.erase(it);
            continue;
        }
        const QRectF bubble = bubbleBox(it.key());
        const QPointF centre = m_stage.position(it.key());
        const QPointF said = it.value();
        const auto placed = [&](QPointF o) { return bubble.translated(at + o - centre); };
        const double gap = 4;
        const double besideRight = body.right() + gap + bubble.width() / 2;
        const double besideLeft = body.left() - gap - bubble.width() / 2;
        const bool rightRoomier =
            screen && screen->right() - onScreen.right() >= onScreen.left() - screen->left();
        const QPointF others[] = {
            QPointF(said.x(), body.top() - gap - bubble.height() / 2),
            QPointF(rightRoomier ? besideRight : besideLeft, said.y()),
            QPointF(rightRoomier ? besideLeft : besideRight, said.y()),
        };
        QPointF offset = said;
        if (screen && pushed(placed(said)) != placed(said) && !clear(placed(said))) {
            for (const QPointF &other : others) {
                if (clear(placed(other))) {
                    offset = other;
                    break;
                }
            }
        }
        offsets.insert(it.key(), offset);
        // The frame has room for the bubble wherever it may go about the pet, so that it keeps its
        // size when the bubble moves below or beside the pet: a frame of another size is laid out
        // anew, and shows nothing until it is.
        for (const QPointF &o : {said, others[0], others[1], others[2]})
            box = box.united(bubble.adjusted(-margin, -margin, margin, margin).translated(o - centre));
        ++it;
    }
    // A frame of the same size wherever the pet is, so that a move is only a move: while the pet is
    // carried it keeps the room it had (a bubble that ends leaves its room), and grows only for a
    // bubble that needs more. Kept on the screen, the pet then drawn where the pointer holds it
    // within.
    const bool carried = m_heldRoom.has_value();
    if (m_heldRoom)
        box = box.united(*m_heldRoom);
    m_heldRoom = box;
    const QSizeF frameSize(std::ceil(box.width()) + 1, std::ceil(box.height()) + 1);
    QPointF origin(std::floor(at.x() + box.left()), std::floor(at.y() + box.top()));
    if (screen) {
        origin.setX(std::max(screen->left(), std::min(origin.x(), screen->right() - frameSize.width())));
        origin.setY(std::max(screen->top(), std::min(origin.y(), screen->bottom() - frameSize.height())));
    }
    const QRectF frame(origin, frameSize);
    const bool moves = carried || frame.size() == m_panelFrame.size();
    if (frame != m_panelFrame)
        clearPersistentProps();
    m_panelFrame = frame;
    m_stage.setRootSize(frame.size());
    const QPointF rig = at - origin;
    m_stage.setPosition(m_rig, rig);
    // The bubbles go with the pet, within the frame (and so on the screen).
    const QRectF room = QRectF(QPointF(0, 0), frame.size()).adjusted(margin, margin, -margin, -margin);
    for (auto it = offsets.cbegin(); it != offsets.cend(); ++it) {
        const QPointF wanted = rig + it.value();
        const QRectF placed = bubbleBox(it.key()).translated(wanted - m_stage.position(it.key()));
        const QPointF position = wanted + intoRoom(placed, room);
        if (m_stage.position(it.key()) != position)
            m_stage.setPosition(it.key(), position);
        // Where it was said it looks as said; moved, its tail turns to the pet.
        const bool moved = QLineF(position, rig + m_heldBubbles.value(it.key())).length() > 0.5;
        pointTail(it.key(), moved ? std::optional(body.translated(rig)) : std::nullopt);
    }
    // The carried frame takes its picture along (but for the bit of a step the frame was held back
    // at the screen's edge), also as it grows, until the new picture is drawn; the first held frame
    // is a new layout.
    if (m_panel)
        m_panel->place(frame, moves);
}

void PetController::pointTail(quint64 bubble, const std::optional<QRectF> &body) {
    const auto look = m_bubbleLooks.find(bubble);
    if (look == m_bubbleLooks.end())
        return;
    TextArt::BubbleTail tail;
    if (body) {
        const QPointF centre = m_stage.position(bubble);
        const double left = centre.x() - m_stage.bounds(bubble).width() / 2;
        // Below the pet (y up) the tail rises from the bubble's top.
        tail.above = centre.y() < body->center().y();
        // Its tip over the pet's body, a little in from its sides: where the style puts it when
        // that is over the body, else where it is drawn now when that is, else as near the body
        // as the bubble allows, in whole points.
        const double inset = std::min(8.0, body->width() / 4);
        const double from = body->left() + inset, to = body->right() - inset;
        const auto over = [&](double tip) { return tip >= from && tip <= to; };
        if (over(left + look->saidTipX)) {
            tail.tipX.reset();
        } else if (look->tail.tipX && over(left + look->tipX)) {
            tail.tipX = look->tail.tipX;
        } else {
            const double nearest = std::clamp(left + look->tipX, from, to) - left;
            tail.tipX = std::round(std::clamp(nearest, look->leastTipX, look->mostTipX));
            if (look->tail.tipX && std::abs(*look->tail.tipX - *tail.tipX) < 1)
                tail.tipX = look->tail.tipX;
        }
    }
    if (tail == look->tail)
        return;
    const TextArt::Bubble art = TextArt::bubble(look->text, look->style, tail);
    m_stage.setImage(bubble, art.image);
    look->tail = tail;
    look->tipX = art.tipX;
}

void PetController::released(int clickCount) {
    if (!m_isPressed)
        return;
    m_isPressed = false;
    if (m_state == State::drag)
        drop();
    else if (clickCount == 1)
        clicked();
}

void PetController::beginDrag() {
    disarm(Alarm::decision);
    endScene();
    haltMotion();
    disarm(Alarm::watch);
    for (quint64 zee : m_zees)
        m_stage.removeAllAnimations(zee);
    m_forcedNap = false;
    m_state = State::drag;
    m_heldRoom.reset();
    // What the pet said goes with it.
    m_heldBubbles.clear();
    const QPointF rig = m_stage.position(m_rig);
    for (quint64 bubble : bubbles())
        m_heldBubbles.insert(bubble, m_stage.position(bubble) - rig);
    play(m_species.held);
    if (!reduceMotion() && m_species.movement != Movement::fly)
        wobble(8, 0.9);
}

void PetController::drop() {
    m_stage.removeAnimation(m_rig, QStringLiteral("wobble"));
    const double t = media();
    m_dragSamples.removeIf([t](const auto &s) { return t - s.second >= 0.1; });
    m_velocity = {};
    if (m_dragSamples.size() >= 2) {
        const auto &first = m_dragSamples.first();
        const auto &last = m_dragSamples.last();
        if (last.second > first.second) {
            QPointF v = (last.first - first.first) / (last.second - first.second);
            const double length = std::hypot(v.x(), v.y());
            if (length > 1500)
                v *= 1500 / length;
            m_velocity = v;
        }
    }
    const double w = m_species.size.width();
    const double h = m_species.size.height();
    const double x0 = shownX();
    const QPointF p = m_stage.shown(m_rig).position;
    const double b = m_panelFrame.y() + p.y() - (m_species.movement == Movement::hang ? h : h / 2);
    for (const PetScreenInfo &screen : m_desktop.screens->screens()) {
        if (screen.frame.contains(QPointF(x0 + w / 2, b + h / 2))) {
            m_displayID = screen.id;
            break;
        }
    }
    m_x = x0;
    switch (m_species.movement) {
    case Movement::walk: {
        m_landing = landingLane(x0, b);
        if (b <= m_landing->y + 1) {
            // Set down on the lane (what it carries with it); the strip is laid out at once.
            m_panelFrame.translate(0, m_landing->y - b);
            land();
        } else {
            startFall();
        }
        break;
    }
    case Movement::fly: {
        m_lane.y = b;
        m_alt = 0;
        const Lane home = homeLane();
        const double tx = home.clamp(x0);
        const double altitude = std::min(300 - h - 40, std::max(40.0, b - home.y));
        run(Scene{
            [home, tx, altitude](PetControl &pet) {
                static_cast<PetController &>(pet).transfer(home, tx, altitude, 10, 0.5);
                return 0.5;
            },
            [](PetControl &pet) {
                static_cast<PetController &>(pet).commitPendingLane();
                return 0.1;
            },
        });
        break;
    }
    case Movement::hang:
        m_state = State::notice;
        haltMotion();
        fade(0, 0.4);
        arm(
            Alarm::rehome, 0.45, [this] { finishRehome(); }, 0.05);
        break;
    }
}

void PetController::clicked() {
    if (m_state == State::drowsy || m_state == State::sleep) {
        wake();
        return;
    }
    if (m_state == State::scene)
        return;
    haltMotion();
    m_state = State::notice;
    say(m_species.clickLine, BubbleStyle::small, 1.4);
    if (!reduceMotion())
        hop();
    FrameLoop loop = m_species.happy;
    loop.append({QStringLiteral("stand"), 3.0});
    play(loop);
    schedule(2.5, [this] { decide(); });
}

double PetController::hop() {
    PetAnimation jump =
        PetAnimation::basic(QStringLiteral("position.y"), 0, m_species.movement == Movement::hang ? -6 : 9,
                            0.12, PetTiming::easeOut);
    jump.additive = true;
    jump.autoreverses = true;
    m_stage.add(m_rig, QStringLiteral("jump"), jump);
    return 0.24;
}

void PetController::rightPressed(QPointF point, QPointF global) {
    if (!onPet(point) && !tapTarget(point))
        return;
    const double height = [this] {
        const QList<PetScreenInfo> screens = m_desktop.screens->screens();
        return screens.isEmpty() ? 0.0 : screens.first().frame.height();
    }();
    m_showMenu(menuItems(), QPoint(int(std::lround(global.x())), int(std::lround(height - global.y()))));
}

void PetController::napNow() {
    endScene();
    haltMotion();
    m_forcedNap = true;
    fallAsleep();
}

void PetController::hideForAnHour() {
    if (m_panel)
        m_panel->hide();
    setPaused(true, QStringLiteral("hidden"));
    arm(
        Alarm::hide, 3600, [this] { unhide(); }, 60);
}

void PetController::unhide() {
    if (m_panel && !m_closed)
        m_panel->show();
    setPaused(false, QStringLiteral("hidden"));
}
