#pragma once

#include <QPixmap>
#include <QSize>

namespace quorvex::ui {

// The picture over the empty working list (one per language) and the busy indicator's size.
inline constexpr QSize kPictureSize{330, 96};
inline constexpr QSize kLoaderSize{150, 34};

QPixmap emptyListPicture(bool english);

} // namespace quorvex::ui
