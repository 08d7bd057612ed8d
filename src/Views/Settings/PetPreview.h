#pragma once

// The still pictures of the pet settings' tiles: the "stand" frame of a kind in one colour,
// drawn once per kind and colour and kept for the life of the process (drawing a preview draws
// the kind's whole pose set). The views read them as image://petpreview/<kind>/<variant>.

#include "Services/Pet/PetControl.h"

#include <QImage>
#include <QQuickImageProvider>
#include <QSizeF>
#include <QVariantList>

#include <optional>

namespace PetPreview {

// The preview of a kind in a colour; none for `none` or a kind without a "stand" frame (then
// nothing is kept, and the next request asks the species again).
std::optional<QImage> image(PetKind kind, qint64 variant);
// How many previews are kept.
int cachedCount();
// The colour tiles of a kind: [{name, color}] in display order; none for `none`.
QVariantList variants(PetKind kind);

} // namespace PetPreview

class PetPreviewProvider final : public QQuickImageProvider {
public:
    PetPreviewProvider();
    // id: "<kind>/<variant>"; an unknown kind or one without a preview gives an empty image.
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
};
