#pragma once
// The game's window and its GL context, on SDL2, and the input it receives. What differs by
// platform (the display, the window system, waiting) is in window_desktop.cpp and
// window_web.cpp, where the window is the page's canvas.
//
// Pointer positions are window pixels (the drawable's, as the renderer uses), (0, 0) top-left,
// y down. Touch fingers arrive as the same pointer events as the mouse (with their finger id),
// so game code handles one kind.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/result.h"
#include "platform/window_size.h"

namespace bm {

enum class Key { Left, Right, A, D, Escape, P, R, Other };

struct InputEvent {
  enum class Type {
    PointerDown,
    PointerUp,
    PointerMove,    // x, y: new position; dx, dy: movement in pixels
    MouseRelative,  // dx, dy: raw relative mouse movement (also while the pointer is captured)
    KeyDown,
    KeyUp,
    Resize,  // width, height: new drawable size in pixels
    Quit,
  };
  Type type = Type::Quit;
  float x = 0.f, y = 0.f;
  float dx = 0.f, dy = 0.f;
  int64_t pointer = 0;  // 0 for the mouse, otherwise a finger id
  Key key = Key::Other;
  bool repeat = false;  // a key held down that repeats
  int width = 0, height = 0;
};

class Window {
 public:
  Window() = default;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  ~Window();

  /// Opens a resizable window of `width` x `height` points with a GL 3.3 core context (or a
  /// GLES 3.0 one when `gles` is set, as it must be where onlyGles()) and makes it current. On
  /// failure the error's reason says in one line what failed; it begins with "no display:"
  /// when there is no display to open a window on. On the desktop only the displays that
  /// DISPLAY and WAYLAND_DISPLAY name are tried, unless SDL_VIDEODRIVER picks drivers (an
  /// invisible one such as "offscreen" included). In a browser the window is the page's canvas
  /// (`#canvas`): a canvas that the page's CSS sizes keeps that size, and follows it. Vsync is
  /// asked for; not getting it is not an error.
  Result<> open(int width, int height, bool fullscreen, const std::string& title, bool gles = false);
  void close();
  bool isOpen() const { return window_ != nullptr; }

  /// Appends every event that arrived since the last call to `out` (which it does not clear).
  void poll(std::vector<InputEvent>& out);
  void swap();

  /// Drawable size in pixels: the size the window really has (see platform/window_size.h),
  /// measured again by every poll(), which reports a change as a Resize event.
  int width() const { return width_; }
  int height() const { return height_; }
  /// Drawable pixels a window point (in a browser the device pixel ratio), as last measured.
  float pixelRatio() const { return pointScaleX_; }
  bool vsync() const { return vsync_; }
  bool gles() const { return gles_; }
  /// Name of the video backend SDL picked ("x11", "wayland", "offscreen" ...), or "".
  std::string driver() const;

  /// This platform has GLES contexts only (a browser: WebGL2).
  static bool onlyGles();

  /// Seconds on a steady clock.
  static double now();
  /// Sleeps until now() reaches `time` (returns at once if it has passed). The desktop's only:
  /// a page cannot sleep, its frames wait for the browser (platform/render/frame_loop.h).
  static void delayUntil(double time);

 private:
  /// Measures the window; a new drawable size is appended to `out` as a Resize event.
  void measure(std::vector<InputEvent>& out);

  void* window_ = nullptr;   // SDL_Window
  void* context_ = nullptr;  // SDL_GLContext
  int width_ = 0, height_ = 0;
  float pointScaleX_ = 1.f, pointScaleY_ = 1.f;  // window points to drawable pixels
  bool vsync_ = false;
  bool gles_ = false;
  bool sdlStarted_ = false;
};

}  // namespace bm
