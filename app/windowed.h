#pragma once
#include <memory>
#include <string>

#include "options.h"

namespace bm {
/// Plays the game in a window until it is closed (or --frames run out); returns the exit status.
/// In a browser it returns 0 once the game has started, and the page's frames play it on
/// (platform/render/frame_loop.h).
int runWindowed(const Options& options);

#ifdef BOTMARCH_HAS_FRONTEND
class Engine;
class Renderer;
class Session;
class Window;

/// The windowed game, one frame at a time: the window, the session on the game's frame loop,
/// drawing, pointer/touch/keys, UI buttons and sound. runWindowed plays it to its end on the
/// platform's frame loop, which paces the frames; the render benchmark drives it frame by frame
/// to time the drawing.
class WindowedGame {
 public:
  explicit WindowedGame(Options options);
  ~WindowedGame();
  WindowedGame(const WindowedGame&) = delete;
  WindowedGame& operator=(const WindowedGame&) = delete;

  /// Opens the window, loads the first level, starts the renderer and sound. Returns 0, or the
  /// exit status after printing why it could not start.
  int start();
  enum class FrameEnd { Continue, Last, Quit };
  /// Handles the window's events and runs one frame of the game, drawing included (but not the
  /// swap). `Last` after the frame that --frames asked for (its screenshot written), `Quit`
  /// when the player closed the game (nothing drawn).
  FrameEnd frame();
  /// Shows the frame drawn by frame().
  void present();
  /// Writes the report and dump that the options ask for; returns the exit status.
  int finish();

  Engine& engine();
  Renderer& renderer();
  Window& window();
  /// The frames of the game run so far (a paused frame runs none).
  long long framesRun() const { return frame_; }
  /// The player paused the game (P): frame() draws the still scene and runs nothing.
  bool paused() const;
  /// The last frame drawn showed the win or fail panel waiting for a press (over a dimmed
  /// scene); runWindowed then draws fewer frames a second.
  bool panelWaiting() const;

 private:
  struct Parts;
  Options options_;
  std::unique_ptr<Parts> parts_;
  double last_ = 0.0, frameStart_ = 0.0;
  long long frame_ = 0;
  int status_ = 0;
};
#endif
}  // namespace bm
