/*
 * Keeps the frame starts less than a second older than the newest, and averages over elapsed time
 * until a second has passed.
 */
#include "platform/frame_rate.h"

namespace bm {

void FrameRate::frame(double now) {
  if (count_++ == 0) first_ = now;
  starts_.push_back(now);
  while (now - starts_.front() >= 1.0) starts_.pop_front();
}

double FrameRate::perSecond() const {
  if (count_ < 2) return 0.0;
  const double now = starts_.back();
  if (now - first_ >= 1.0) return static_cast<double>(starts_.size());
  return static_cast<double>(count_ - 1) / (now - first_);
}

}  // namespace bm
