// The windowed game: the same session and frame loop as headless, plus a window, drawing,
// pointer/touch/keys, UI buttons and sound.
#include "windowed.h"

#include <algorithm>
#include <cstdio>

#ifdef BOTMARCH_HAS_FRONTEND
#include "platform/audio/sdl_audio.h"
#include "platform/builtins.h"
#include "platform/input.h"
#include "platform/render/renderer.h"
#include "platform/render/scene_view.h"
#include "platform/render/window.h"
#include "platform/synth.h"
#include "session.h"
#endif

namespace bm {

#ifndef BOTMARCH_HAS_FRONTEND
int runWindowed(const Options&) {
  std::fputs("botmarch: this build has no window support; run with --headless\n", stderr);
  return 1;
}
#else

namespace {

/// Turns window events into the game's input state and UI clicks.
class PointerRouter {
 public:
  PointerRouter(Engine& engine, SceneView& view) : engine_(engine), view_(view) {}

  /// Returns false when the player asked to quit.
  bool handle(const bm::InputEvent& e, Renderer& renderer) {
    InputState& in = Input::state();
    switch (e.type) {
      case bm::InputEvent::Type::Quit:
        return false;
      case bm::InputEvent::Type::Resize:
        in.screenWidth = e.width;
        in.screenHeight = e.height;
        renderer.resize(e.width, e.height);
        break;
      case bm::InputEvent::Type::PointerDown:
        in.pointerPosition = {e.x, e.y};
        if (UiButton* b = view_.buttonAt(engine_, in.pointerPosition)) {
          pressed_ = b;  // a press on a button never steers
        } else if (!in.pointerHeld) {
          in.pointerHeld = true;
          in.pointerPressed = true;
          in.pointerDownPosition = in.pointerPosition;
          view_.setJoystickTouch(true);
        }
        break;
      case bm::InputEvent::Type::PointerMove:
        in.pointerPosition = {e.x, e.y};
        if (in.pointerHeld) in.mouseX += e.dx * 0.1f;
        break;
      case bm::InputEvent::Type::PointerUp:
        in.pointerPosition = {e.x, e.y};
        if (pressed_) {
          UiButton* b = pressed_;
          pressed_ = nullptr;
          if (view_.buttonAt(engine_, in.pointerPosition) == b) b->Click();
        } else if (in.pointerHeld) {
          in.pointerHeld = false;
          in.pointerReleased = true;
          view_.setJoystickTouch(false);
        }
        break;
      case bm::InputEvent::Type::KeyDown:
      case bm::InputEvent::Type::KeyUp: {
        bool down = e.type == bm::InputEvent::Type::KeyDown;
        if (e.key == Key::Left || e.key == Key::A) in.keyLeft = down;
        if (e.key == Key::Right || e.key == Key::D) in.keyRight = down;
        if (e.key == Key::Escape && down) return false;
        break;
      }
      case bm::InputEvent::Type::MouseRelative:
        break;
    }
    return true;
  }
  /// Buttons of a level that was replaced are gone: forget a press on one.
  void forgetPress() { pressed_ = nullptr; }

 private:
  Engine& engine_;
  SceneView& view_;
  UiButton* pressed_ = nullptr;
};

}  // namespace

int runWindowed(const Options& options) {
  Window window;
  std::string error = window.open(options.width, options.height, options.fullscreen, "botmarch");
  if (!error.empty()) {
    // "no display: ..." says it all; anything else is a window SDL could not make.
    const char* what = error.starts_with("no display:") ? "" : "cannot open a window: ";
    std::fprintf(stderr, "botmarch: %s%s; to run without a window, use --headless\n", what, error.c_str());
    return 1;
  }
  Options sessionOptions = options;
  sessionOptions.width = window.width();
  sessionOptions.height = window.height();
  Session session(sessionOptions);
  if (!session.start(&error)) {
    std::fprintf(stderr, "botmarch: %s\n", error.c_str());
    return 2;
  }
  Renderer renderer;
  error = renderer.init(window);
  if (!error.empty()) {
    std::fprintf(stderr, "botmarch: cannot start the renderer: %s\n", error.c_str());
    return 1;
  }
  AudioOutput audio;
  std::string audioError;
  // One line of our own when there is no sound device; the drivers' own noise is kept quiet.
  if (!audio.open(options.mute, &audioError)) {
    std::fprintf(stderr, "botmarch: no sound device (%s); playing silently\n", audioError.c_str());
  } else if (!audio.fallbackReason().empty()) {
    std::fprintf(stderr, "botmarch: no sound device (%s); playing silently\n", audio.fallbackReason().c_str());
  }
  std::vector<AudioClip> clips = synthesizeGameClips();

  Engine& engine = session.engine();
  SceneView view(renderer, engine.project());
  PointerRouter router(engine, view);
  draw::DrawList list;
  float frameDt = options.dt;
  engine.drawHook = [&] {
    view.build(engine, list, Time::deltaTime());
    renderer.draw(list);
  };
  engine.soundHook = [&](const AudioRequest& r) {
    if (r.clip.empty()) {
      audio.stop(static_cast<int>(r.source));
    } else if (const AudioClip* c = findClip(clips, r.clip)) {
      audio.play(static_cast<int>(r.source), *c, r.volume);
    }
  };

  std::vector<bm::InputEvent> events;
  double last = Window::now();
  long long frame = 0;
  int status = 0;
  bool running = true;
  while (running) {
    events.clear();
    window.poll(events);
    for (const auto& e : events)
      if (!router.handle(e, renderer)) running = false;
    if (!running) break;

    double now = Window::now();
    // Real time between frames unless a fixed frame time was asked for; a long stall (a
    // window drag, a breakpoint) counts as one tenth of a second at most.
    frameDt = options.dtGiven ? options.dt : static_cast<float>(std::clamp(now - last, 0.0, 0.1));
    last = now;
    int levelBefore = engine.levelIndex();
    session.frame(frameDt);
    if (engine.levelIndex() != levelBefore) router.forgetPress();
    ++frame;
    if (options.frames && frame >= *options.frames) {
      if (!options.screenshotPath.empty()) {
        std::string e = renderer.writePng(options.screenshotPath);
        if (!e.empty()) {
          std::fprintf(stderr, "botmarch: %s\n", e.c_str());
          status = 1;
        }
      }
      running = false;
    }
    window.swap();
    int fps = Time::targetFrameRate();
    if (fps > 0 && !window.vsync()) Window::delayUntil(now + 1.0 / fps);
  }
  if (!session.finish(&error)) {
    std::fprintf(stderr, "botmarch: %s\n", error.c_str());
    status = 1;
  }
  if (session.failedLevelLoads() > 0) status = 1;  // each was reported as it happened
  engine.drawHook = nullptr;
  engine.soundHook = nullptr;
  return status;
}
#endif

}  // namespace bm
