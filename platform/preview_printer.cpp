/*
 * Holds a print job back until it ends, then asks the hook once and prints, saves or drops the
 * job. end_job and the destructor share one resumable sending loop. The gathered job, the choice
 * and the count of bytes sent stay until the chosen action succeeds, so calling end_job again
 * carries on with it.
 */
#include "platform/preview_printer.h"

#include <cerrno>

#include "platform/pdf_printer.h"

namespace zv {
namespace {

PreviewHook& hook() {
  static PreviewHook h;
  return h;
}

}  // namespace

void set_preview_hook(PreviewHook h) {
  hook() = std::move(h);
}

PreviewPrinter::PreviewPrinter(std::unique_ptr<Printer> destination)
    : destination_(std::move(destination)) {}

PreviewPrinter::~PreviewPrinter() {
  if (!open_) return;
  decided_ = true;
  choice_ = PreviewChoice::kPrint;
  if (print_to_destination().ok()) return;
  destination_->discard_job();
}

PrintResult PreviewPrinter::print_to_destination() {
  if (sent_ == 0 && !destination_->job_open()) destination_->describe_job(job_.info);
  while (sent_ < job_.sent.size()) {
    // After a failure the next call starts at sent_: with 1000 bytes and 300 taken, it offers the
    // other 700. If only the destination's end_job failed, sent_ equals the size and the loop is
    // skipped.
    PrintResult r = destination_->write_text(job_.sent.data() + sent_, job_.glyphs.data() + sent_,
                                             job_.sent.size() - sent_);
    sent_ += r.written;
    if (!r.ok()) return PrintResult{r.error, 0};
  }
  PrintResult r = destination_->end_job();
  if (r.ok()) notice_ = destination_->notice();
  return r;
}

PrintResult PreviewPrinter::end_job() {
  if (!open_) return {};
  job_.info = job_info();
  if (!decided_) {
    choice_ = hook() ? hook()(job_) : PreviewChoice::kPrint;
    decided_ = true;
  }
  PrintResult r;
  switch (choice_) {
    case PreviewChoice::kPrint:
      r = print_to_destination();
      break;
    case PreviewChoice::kSavePdf: {
      std::string name;
      int err = save_job_as_pdf(".", job_, &name);
      // Returning before the reset keeps the job and the choice, so a retry saves again without
      // asking.
      if (err != 0) return PrintResult{err, 0};
      notice_ = "Saved " + name;
      break;
    }
    case PreviewChoice::kDiscard:
      notice_ = "Not printed";
      break;
  }
  if (!r.ok()) return r;
  forget_job();
  decided_ = false;
  sent_ = 0;
  finish_job();
  return {};
}

void PreviewPrinter::discard_job() {
  if (destination_->job_open()) destination_->discard_job();
  forget_job();
  decided_ = false;
  sent_ = 0;
  finish_job();
}

}  // namespace zv
