/*
 * Turns a pet kind and a colour variant into a still picture for the views. The provider splits
 * the requested id and calls PetPreview::image, which looks in one process-wide cache before it
 * has the species draw its frames. The colour tiles come straight from the species and leave the
 * cache alone.
 */
#include "Views/Settings/PetPreview.h"

#include "Services/Pet/Species/Species.h"

#include <QHash>

namespace {

QHash<QString, QImage> &cache() {
    static QHash<QString, QImage> images;
    return images;
}

} // namespace

namespace PetPreview {

std::optional<QImage> image(PetKind kind, qint64 variant) {
    if (kind == PetKind::none)
        return std::nullopt;
    // Kind and variant form the key together, so a kind with raw value "fox" and variant 2 is kept
    // as "fox-2".
    const QString key = PetKinds::rawValue(kind) + u'-' + QString::number(variant);
    const auto found = cache().constFind(key);
    if (found != cache().constEnd())
        return *found;
    const std::optional<Species> species = Species::make(kind);
    if (!species || !species->frames)
        return std::nullopt;
    const PetFrames frames = species->frames(int(variant));
    const auto stand = frames.constFind(QStringLiteral("stand"));
    if (stand == frames.constEnd() || stand->isNull())
        return std::nullopt;
    cache().insert(key, *stand);
    return *stand;
}

int cachedCount() {
    return int(cache().size());
}

QVariantList variants(PetKind kind) {
    QVariantList out;
    if (kind == PetKind::none)
        return out;
    const std::optional<Species> species = Species::make(kind);
    if (!species)
        return out;
    for (const SpeciesVariant &v : species->variants)
        out.append(QVariantMap{{QStringLiteral("name"), v.name}, {QStringLiteral("color"), v.color}});
    return out;
}

} // namespace PetPreview

PetPreviewProvider::PetPreviewProvider()
    : QQuickImageProvider(QQuickImageProvider::Image) {}

QImage PetPreviewProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize) {
    Q_UNUSED(requestedSize);
    const QStringList parts = id.split(u'/');
    const std::optional<PetKind> kind = PetKinds::fromRawValue(parts.value(0));
    QImage out;
    if (kind) {
        // A missing or non-numeric variant reads as 0: the id "fox" alone asks for variant 0.
        if (const std::optional<QImage> picture = PetPreview::image(*kind, parts.value(1).toLongLong()))
            out = *picture;
    }
    // An empty picture reports a size of 0 by 0.
    if (size)
        *size = out.size();
    return out;
}
