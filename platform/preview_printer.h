// The preview destination (ZV_PRINTER=preview or preview:DEST): each print
// job is kept whole and, when it ends, shown to the user first (the preview
// window of the screen layer, installed as the hook below).  The user
// prints it to DEST (any other ZV_PRINTER value; PRINTER.TXT when none is
// given) with exactly the bytes that DEST would have got without the
// preview, saves it as a PDF in the current folder (the data folder), or
// drops it.  Without a hook (a program with no screen) a job goes straight
// to DEST.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/printer.h"

namespace zv {

inline constexpr const char* kPreviewSetting = "preview";

enum class PreviewChoice { kPrint, kSavePdf, kDiscard };
using PreviewHook = std::function<PreviewChoice(const PrintJob& job)>;
void set_preview_hook(PreviewHook hook);

class PreviewPrinter final : public GatheringPrinter {
 public:
  explicit PreviewPrinter(std::unique_ptr<Printer> destination);
  // A job still open at the end of the program goes to the destination
  // unseen: nothing is shown once the screen is gone.
  ~PreviewPrinter() override;
  // Shows the job (once: a retry after a failure of the destination does
  // not ask again) and does what the user chose.
  PrintResult end_job() override;
  void discard_job() override;
  std::string notice() const override { return notice_; }
  std::string error_text() const override { return destination_->error_text(); }
  std::optional<LateFailure> take_late_failure() override {
    return destination_->take_late_failure();
  }
  void retry_failed() override { destination_->retry_failed(); }
  void drop_failed() override { destination_->drop_failed(); }
  Printer& destination() { return *destination_; }
  std::unique_ptr<Printer> release_destination() { return std::move(destination_); }

 private:
  PrintResult print_to_destination();

  std::unique_ptr<Printer> destination_;
  bool decided_ = false;
  PreviewChoice choice_ = PreviewChoice::kPrint;
  size_t sent_ = 0;  // bytes the destination has taken
  std::string notice_;
};

}  // namespace zv
