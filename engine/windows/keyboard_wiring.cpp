#include "engine/windows/keyboard_wiring.h"

#include "engine/data/file_locks.h"
#include "engine/screen/keyboard.h"
#include "engine/windows/message_box.h"
#include "engine/windows/stop_prompt.h"

namespace zv {

void install_keyboard() {
  reset_keyboard();
  set_box_key_reader([] { return int(wait_key()); });
  set_default_break_poll(poll_ctrl_break);
  // A lock wait given up with Ctrl-Break waits again once the user is back.
  set_key_read_hook(resume_lock_waits);
  // Nothing is held while the user is asked: other clerks' changes go on.
  set_key_wait_hook(let_go_of_read_holds);
}

}  // namespace zv
