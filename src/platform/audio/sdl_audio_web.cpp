// The browser's sound device: the page's Web Audio, through SDL's emscripten driver (it keeps
// the AudioContext as Module.SDL2.audioContext, which the page resumes on the player's first
// touch). Its callbacks run on the page's thread between frames, so the buffers are longer than
// on the desktop: a frame that takes long must not leave the sound without samples.
#include "platform/audio/sdl_audio.h"

namespace bm {

namespace {

constexpr int kBufferFrames = 2048;  // about 43 ms at 48 kHz

}  // namespace

Result<> AudioOutput::openDevice() {
  if (Result<> device = tryOpen("emscripten", kBufferFrames); !device)
    return refusal("no Web Audio: " +
                   (device.error().reason.empty() ? std::string("unknown reason") : device.error().reason));
  return {};
}

}  // namespace bm
