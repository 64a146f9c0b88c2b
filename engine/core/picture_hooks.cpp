// The conversion matrix reaches the picture formatter through its hooks;
// they are set here.
#include "engine/core/hooks.h"
#include "engine/core/picture.h"

namespace zv {

void install_picture_hooks() {
  hooks().format_picture = [](ByteView picture, std::string_view value_text) {
    return format_picture(value_text, picture);
  };
  hooks().deformat_picture = [](ByteView picture, std::string_view display_text) {
    return deformat_picture(display_text, picture);
  };
}

}  // namespace zv
