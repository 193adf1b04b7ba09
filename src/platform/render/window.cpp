/*
 * Turns SDL's window, GL context and event queue into the game's own window state and input
 * events, measured in drawable pixels. open() acquires video, window and context in that order,
 * and close() releases whichever of them exist, so the failure paths, a second open() and the
 * destructor all rely on it. measure() keeps the drawable size and the point-to-pixel scale, which
 * poll() needs up to date before it converts positions. Without a window, poll() and swap() do
 * nothing.
 */
#include "platform/render/window.h"

#include <SDL.h>

#include <chrono>

#include "platform/render/window_platform.h"

namespace bm {

namespace {

// SDL keycodes follow the keyboard layout, so A and D are the keys that type those letters,
// wherever they sit. A key without a case becomes Other, which poll() drops.
Key keyOf(SDL_Keycode k) {
  switch (k) {
    case SDLK_LEFT:
      return Key::Left;
    case SDLK_RIGHT:
      return Key::Right;
    case SDLK_a:
      return Key::A;
    case SDLK_d:
      return Key::D;
    case SDLK_ESCAPE:
      return Key::Escape;
    case SDLK_p:
      return Key::P;
    case SDLK_r:
      return Key::R;
    default:
      return Key::Other;
  }
}

}  // namespace

Window::~Window() { close(); }

Result<> Window::open(int width, int height, bool fullscreen, const std::string& title, bool gles) {
  close();
  // A failed start returns before sdlStarted_ is set, so close() will not quit subsystems this
  // window never started.
  if (Result<> started = window_platform::startVideo(); !started) return started;
  sdlStarted_ = true;
  gles_ = gles;

  // SDL reads these attributes while it creates the window and the context, so they must be set
  // before both calls.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, gles ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, gles ? 0 : 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  // Mouse events that SDL makes up from touches would arrive twice; fingers are handled
  // as themselves below.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");

  // With ALLOW_HIGHDPI the drawable may have more pixels than the width and height asked for,
  // which are in points.
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_Window* w = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
  if (!w) {
    // The error text is copied before close(), whose own SDL calls could replace it.
    std::string err = std::string("SDL could not make the window: ") + SDL_GetError();
    close();
    return refusal(err);
  }
  // Stored before the context is made, so that close() can destroy the window if that step fails.
  window_ = w;
  SDL_GLContext ctx = SDL_GL_CreateContext(w);
  if (!ctx) {
    std::string err =
        std::string("cannot create an OpenGL ") + (gles ? "ES 3.0" : "3.3 core") + " context: " + SDL_GetError();
    close();
    return refusal(err);
  }
  context_ = ctx;
  SDL_GL_MakeCurrent(w, ctx);
  vsync_ = window_platform::waitForRefresh();
  // This first measurement fills in the size and scale; its Resize event is discarded, as the
  // caller can read width() and height() once open() returns.
  std::vector<InputEvent> none;
  measure(none);
  return {};
}

// The context goes before the window it was made for, and video is shut down last. Cleared
// pointers and the cleared flag make a repeated call harmless.
void Window::close() {
  if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  if (window_) SDL_DestroyWindow(static_cast<SDL_Window*>(window_));
  context_ = nullptr;
  window_ = nullptr;
  if (sdlStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  sdlStarted_ = false;
}

void Window::measure(std::vector<InputEvent>& out) {
  auto* w = static_cast<SDL_Window*>(window_);
  PixelSize points, pixels;
  SDL_GetWindowSize(w, &points.width, &points.height);
  SDL_GL_GetDrawableSize(w, &pixels.width, &pixels.height);
  const WindowGeometry g = windowGeometry(points, pixels, window_platform::systemWindowSize(w));
  // The scale is stored ahead of the early return, because it can change while the drawable size
  // stays the same.
  pointScaleX_ = g.pointScaleX;
  pointScaleY_ = g.pointScaleY;
  if (g.drawable.width == width_ && g.drawable.height == height_) return;
  width_ = g.drawable.width;
  height_ = g.drawable.height;
  InputEvent ev;
  ev.type = InputEvent::Type::Resize;
  ev.width = width_;
  ev.height = height_;
  out.push_back(ev);
}

void Window::poll(std::vector<InputEvent>& out) {
  if (!window_) return;
  // The size is asked for every frame: SDL does not always hear of a change (see
  // platform/window_size.h), and what it does hear of comes as an event below.
  measure(out);
  // Mouse positions come in window points; on high-density screens the drawable has more
  // pixels than that. Everything we hand out is in drawable pixels, like the renderer.
  const float sx = pointScaleX_, sy = pointScaleY_;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    InputEvent ev;
    switch (e.type) {
      case SDL_QUIT:
        ev.type = InputEvent::Type::Quit;
        out.push_back(ev);
        break;
      case SDL_WINDOWEVENT:
        // measure() compares with the stored size, so a change already found at the top of poll()
        // is not reported a second time.
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) measure(out);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
        ev.type = e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Type::PointerDown : InputEvent::Type::PointerUp;
        // With a scale of 2, a click at point (100, 50) is reported at pixel (200, 100).
        ev.x = static_cast<float>(e.button.x) * sx;
        ev.y = static_cast<float>(e.button.y) * sy;
        out.push_back(ev);
        break;
      case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;
        ev.type = InputEvent::Type::PointerMove;
        ev.x = static_cast<float>(e.motion.x) * sx;
        ev.y = static_cast<float>(e.motion.y) * sy;
        ev.dx = static_cast<float>(e.motion.xrel) * sx;
        ev.dy = static_cast<float>(e.motion.yrel) * sy;
        out.push_back(ev);
        // One motion yields two events: push_back copied the first, so the same ev can be retyped
        // and sent again with its values unchanged.
        ev.type = InputEvent::Type::MouseRelative;
        out.push_back(ev);
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERUP:
      case SDL_FINGERMOTION: {
        // Finger coordinates are fractions of the window; turn them into pixels.
        const auto w = static_cast<float>(width_), h = static_cast<float>(height_);
        ev.type = e.type == SDL_FINGERDOWN ? InputEvent::Type::PointerDown
                  : e.type == SDL_FINGERUP ? InputEvent::Type::PointerUp
                                           : InputEvent::Type::PointerMove;
        // The stored size is already in pixels, so the point scale is not applied: 0.25 across a
        // drawable 1200 wide gives x = 300.
        ev.x = e.tfinger.x * w;
        ev.y = e.tfinger.y * h;
        ev.dx = e.tfinger.dx * w;
        ev.dy = e.tfinger.dy * h;
        ev.pointer = static_cast<int64_t>(e.tfinger.fingerId) + 1;  // never 0, the mouse
        out.push_back(ev);
        break;
      }
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        ev.type = e.type == SDL_KEYDOWN ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp;
        ev.key = keyOf(e.key.keysym.sym);
        ev.repeat = e.key.repeat != 0;
        if (ev.key != Key::Other) out.push_back(ev);
        break;
      default:
        break;
    }
  }
}

std::string Window::driver() const {
  // SDL returns null when no video driver is running, and a std::string must not be built from
  // null.
  const char* name = window_ ? SDL_GetCurrentVideoDriver() : nullptr;
  return name ? name : "";
}

void Window::swap() {
  if (window_) SDL_GL_SwapWindow(static_cast<SDL_Window*>(window_));
}

double Window::now() {
  using namespace std::chrono;
  // The clock's starting point is arbitrary, so only differences between two readings mean
  // anything; changes to the system time do not disturb them.
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace bm
