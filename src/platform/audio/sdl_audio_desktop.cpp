// The desktop's sound device: the default one, or SDL's dummy driver where there is none,
// each started with the sound libraries' own complaints kept off stderr.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/audio/sdl_audio.h"

namespace bm {

namespace {

constexpr int kBufferFrames = 512;  // about 12 ms at 44.1 kHz: short enough for shots

// Points the process's stderr at the null device while it lives.
//
// Without a sound card, SDL's ALSA driver makes the ALSA library print eight lines of "cannot
// find card" on stderr, through an error handler of ALSA's own: SDL loads ALSA at run time and
// offers no way to reach that handler, and linking ALSA ourselves only to silence it would tie
// this file to one driver. So the drivers are started with stderr pointed elsewhere, and the
// game says in one line of its own what happened, with SDL_GetError's reason (which does not
// go through stderr). The mixer callback never prints; whatever another thread would print in
// those few milliseconds is lost as well, which is why the redirect lasts one driver start only.
class QuietStderr {
 public:
  QuietStderr() {
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ < 0 || null < 0 || ::dup2(null, STDERR_FILENO) < 0) {
      restore();  // could not redirect: noise is better than losing stderr
    }
    if (null >= 0) ::close(null);
  }
  ~QuietStderr() { restore(); }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  void restore() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    saved_ = -1;
  }
  int saved_ = -1;
};

}  // namespace

Result<> AudioOutput::openDevice() {
  Result<> device = [&] {
    QuietStderr quiet;
    return tryOpen(nullptr, kBufferFrames);
  }();
  if (device) return {};
  fallbackReason_ = device.error().reason.empty() ? "no sound device" : device.error().reason;
  Result<> dummy = [&] {
    QuietStderr quiet;
    return tryOpen("dummy", kBufferFrames);
  }();
  if (dummy) return {};

  Error failed = refusal("no sound output: " + fallbackReason_ + "; the dummy audio driver failed too: " +
                         (dummy.error().reason.empty() ? "unknown reason" : dummy.error().reason));
  fallbackReason_.clear();
  return failed;
}

}  // namespace bm
