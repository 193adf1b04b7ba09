#pragma once
// Frames a second, counted over the last second of frames (for the window's fps display).
#include <deque>

namespace bm {

class FrameRate {
 public:
  /// A frame began at `now` seconds (a steady clock, never going back).
  void frame(double now);
  /// The frames that began in the second up to the last one, or, before a second has passed,
  /// the frames so far spread over the time they took; 0 before the second frame.
  double perSecond() const;

 private:
  std::deque<double> starts_;  // of the frames in the last second, oldest first
  double first_ = 0.0;
  long long count_ = 0;
};

}  // namespace bm
