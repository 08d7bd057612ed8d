/*
 * Reads collections and editorial cards from JSON and supplies a built-in sample list for
 * collection summaries and one for cards. The two collection records go through the lenient
 * reader, which leaves defaults where a key gives nothing. Cards go through the strict reader, so
 * they are filled first and the closing result() call decides whether the caller gets one. The
 * sample lists are handed out by const reference and stay alive until the program ends.
 */
#include "Models/Editorial.h"

namespace {
// Copied into the sample cards when their list is first built, so EditorialCard::mockData() must
// not run before this constant is initialised.
const QString kWebsite = QStringLiteral("https://reveziz.ir");
}

std::optional<AppCollection> AppCollection::fromJson(const QJsonValue &value) {
    if (!value.isObject())
        return std::nullopt;
    const Json::Lenient r(value.toObject());
    AppCollection c;
    c.id = r.id();
    c.title = r.text("title").value_or(QString());
    c.coverImage = Json::firstOf(r.text("thumbnail"), r.text("cover_image")).value_or(QString());
    // With posts_count 12 and app_count 9 the result is 12; with neither key it is 0, so a missing
    // count looks the same as an empty collection.
    c.appCount = Json::firstOf(r.integer("posts_count"), r.integer("app_count")).value_or(0);
    c.slug = r.text("slug").value_or(QString());
    c.type = r.text("type");
    c.shortDescription = r.text("short_description");
    return c;
}

const QList<AppCollection> &AppCollection::mockData() {
    // The lambda is called on the spot, so the work happens on the first call, and C++ makes
    // concurrent first callers wait for it. The type and short description are left unset in the
    // samples.
    static const QList<AppCollection> collections = [] {
        auto make = [](qint64 id, const QString &title, qint64 count, const QString &slug,
                       const QString &image) {
            AppCollection c;
            c.id = id;
            c.title = title;
            c.appCount = count;
            c.slug = slug;
            c.coverImage = image;
            return c;
        };
        return QList<AppCollection>{
            make(1, QStringLiteral("کار از خانه"), 14, QStringLiteral("work-from-home"),
                 QStringLiteral("https://images.unsplash.com/photo-1593642632823-8f785ba67e45?w=800")),
            make(2, QStringLiteral("ابزار‌های خلاقیت"), 9, QStringLiteral("creative-tools"),
                 QStringLiteral("https://images.unsplash.com/photo-1513364776144-60967b0f800f?w=800")),
            make(3, QStringLiteral("توسعه‌دهندگان"), 11, QStringLiteral("developers"),
                 QStringLiteral("https://images.unsplash.com/photo-1498050108023-c5249f4df085?w=800")),
            make(4, QStringLiteral("ویرایش ویدیو"), 7, QStringLiteral("video-editing"),
                 QStringLiteral("https://images.unsplash.com/photo-1574717024653-61fd2cf4d44d?w=800")),
        };
    }();
    return collections;
}

std::optional<CollectionDetailResponse> CollectionDetailResponse::fromJson(const QJsonValue &value) {
    if (!value.isObject())
        return std::nullopt;
    const Json::Lenient r(value.toObject());
    CollectionDetailResponse d;
    d.id = r.id();
    d.title = r.text("title").value_or(QString());
    d.slug = r.text("slug").value_or(QString());
    d.description = r.text("description");
    d.shortDescription = r.text("short_description");
    d.thumbnail = r.text("thumbnail");
    d.type = r.text("type");
    // Kept optional, unlike AppCollection::appCount, so that a count the service did not send can
    // be told from zero.
    d.postsCount = r.integer("posts_count");
    // A missing list becomes an empty one, which spares callers a check but hides the difference
    // between the two.
    d.posts = r.array<SoftwareItem>("posts").value_or(QList<SoftwareItem>());
    return d;
}

std::optional<EditorialCard> EditorialCard::fromJson(const QJsonValue &value) {
    if (!value.isObject())
        return std::nullopt;
    Json::Strict r(value.toObject());
    EditorialCard card;
    // The required reads return plain values, so a bad key does not show at this point; the card
    // must not be used before result() has judged it.
    card.id = r.requiredInteger("id");
    card.title = r.requiredText("title");
    card.subtitle = r.optionalText("subtitle");
    card.backgroundImage = r.requiredText("background_image");
    card.accentColor = r.optionalText("accent_color");
    card.ctaText = r.optionalText("cta_text");
    card.ctaUrl = r.optionalText("cta_url");
    return r.result(std::move(card));
}

const QList<EditorialCard> &EditorialCard::mockData() {
    // Built once, in the same way as the sample collections; references to the list remain valid
    // between calls.
    static const QList<EditorialCard> cards = [] {
        auto make = [](qint64 id, const QString &title, const QString &subtitle, const QString &image,
                       const QString &accent, const QString &cta) {
            EditorialCard card;
            card.id = id;
            card.title = title;
            card.subtitle = subtitle;
            card.backgroundImage = image;
            card.accentColor = accent;
            card.ctaText = cta;
            // The link is the one value not passed to the helper, as the sample cards share it.
            card.ctaUrl = kWebsite;
            return card;
        };
        return QList<EditorialCard>{
            make(1, QStringLiteral("ابزار‌های خلاقیت ۲۰۲۵"),
                 QStringLiteral("بهترین برنامه‌ها برای طراحان و هنرمندان"),
                 QStringLiteral("https://images.unsplash.com/photo-1626785774573-4b799315345d?w=1200"),
                 QStringLiteral("#8E44AD"), QStringLiteral("مشاهده همه")),
            make(2, QStringLiteral("برنامه‌های ضروری مک"),
                 QStringLiteral("هر مکی باید این برنامه‌ها را داشته باشد"),
                 QStringLiteral("https://images.unsplash.com/photo-1517336714731-489689fd1ca8?w=1200"),
                 QStringLiteral("#2E86DE"), QStringLiteral("دریافت رایگان")),
            make(3, QStringLiteral("بازی‌های هفته"), QStringLiteral("سرگرمی تازه برای آخر هفته"),
                 QStringLiteral("https://images.unsplash.com/photo-1511512578047-dfb367046420?w=1200"),
                 QStringLiteral("#E67E22"), QStringLiteral("بازی کن")),
        };
    }();
    return cards;
}
