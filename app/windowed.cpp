// The windowed game: the same session and frame loop as headless, plus a window, drawing,
// pointer/touch/keys, UI buttons and sound.
#include "windowed.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <utility>

#ifdef BOTMARCH_HAS_FRONTEND
#include "army/player_robot.h"
#include "legacy/player_controller.h"
#include "platform/audio/sdl_audio.h"
#include "platform/audio_source.h"
#include "platform/frame_rate.h"
#include "platform/input.h"
#include "platform/render/frame_loop.h"
#include "platform/render/host_page.h"
#include "platform/render/renderer.h"
#include "platform/render/scene_view.h"
#include "platform/render/window.h"
#include "platform/synth.h"
#include "platform/ui.h"
#include "presentation/level_title.h"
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

/// Turns window events into the game's input state, UI clicks, restarts and pausing. What
/// reaches the game goes through the input state or the session, so a recording sees it all.
/// While paused the game gets no clicks, no presses and no pointer movement; keys and
/// releases still count, as they are when play goes on.
class PointerRouter {
 public:
  PointerRouter(Session& session, SceneView& view) : session_(session), view_(view) {}

  /// Returns false when the player asked to quit.
  bool handle(const bm::InputEvent& e, Renderer& renderer) {
    InputState& in = Input::state();
    Engine& engine = session_.engine();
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
        if (paused_) break;
        if (UiButton* b = view_.buttonAt(engine, in.pointerPosition)) {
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
        if (in.pointerHeld && !paused_) in.mouseX += e.dx * 0.1f;
        break;
      case bm::InputEvent::Type::PointerUp:
        in.pointerPosition = {e.x, e.y};
        if (pressed_) {
          UiButton* b = pressed_;
          pressed_ = nullptr;
          if (!paused_ && view_.buttonAt(engine, in.pointerPosition) == b) {
            session_.notePress(b->operation);
            b->Click();
          }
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
        if (e.key == Key::Escape && down && playerCanQuit()) return false;
        if (e.key == Key::P && down && !e.repeat) paused_ = !paused_;
        if (e.key == Key::R && down && !e.repeat) {
          session_.restart();  // on the next frame that runs: a restart also ends a pause
          paused_ = false;
        }
        break;
      }
      case bm::InputEvent::Type::MouseRelative:
        break;
    }
    return true;
  }
  /// Buttons of a level that was replaced are gone: forget a press on one.
  void forgetPress() { pressed_ = nullptr; }
  bool paused() const { return paused_; }

 private:
  Session& session_;
  SceneView& view_;
  UiButton* pressed_ = nullptr;
  bool paused_ = false;
};

/// What dims the scene behind the pause overlay and behind a panel that waits for a press.
constexpr Vec4 kDim{0.f, 0.f, 0.f, 0.45f};
/// The frame rate of a picture that waits for the player: paused, or a panel up.
constexpr int kWaitingFrameRate = 30;

/// The army's win or fail panel while it is up, waiting for a press; null while the level plays.
const SceneObject* waitingPanel(Engine& engine) {
  Engine::Scope scope(engine);  // the army's instance is this engine's
  const PlayerRobot* army = PlayerRobot::instance;
  if (!army) return nullptr;
  for (const Ref<SceneObject>* panel : {&army->winPanel, &army->failPanel})
    if (const SceneObject* o = panel->get(); o && o->activeInHierarchy()) return o;
  return nullptr;
}

/// Tells the page the game plays in (a browser's, platform/render/host_page.h) how play goes
/// whenever that changed, and when the first frame is up.
class PageReport {
 public:
  /// A frame was shown; `frames` have run so far.
  void frameShown(Engine& engine, long long frames) {
    Engine::Scope scope(engine);  // the army's instance is this engine's
    bool changed = !sent_;
    if (changed || engine.levelIndex() != status_.level || engine.levelName() != levelName_) {
      status_.level = engine.levelIndex();
      levelName_ = engine.levelName();
      status_.title = levelTitle(status_.level, levelName_);
      changed = true;
    }
    GameStatus::State state = GameStatus::State::Playing;
    int robots = 0;
    if (const PlayerRobot* army = PlayerRobot::instance) {
      if (army->isLevelFinished) state = army->isReachedEnd ? GameStatus::State::Won : GameStatus::State::Failed;
      robots = army->robotSize;
    } else if (const PlayerController* crowd = PlayerController::instance) {
      robots = crowd->count;  // the older scheme's crowd, which neither wins nor fails
    }
    if (state != status_.state || robots != status_.robots) {
      status_.state = state;
      status_.robots = robots;
      changed = true;
    }
    if (changed) {
      status_.frame = frames;
      sent_ = true;
      tellPageStatus(status_);
    }
    if (!firstShown_) {
      firstShown_ = true;
      tellPageFirstFrame();
    }
  }

 private:
  GameStatus status_;      // as last told
  std::string levelName_;  // the name status_.title was made from
  bool sent_ = false, firstShown_ = false;
};

/// "PAUSED" over a dimmed scene.
void addPausedOverlay(draw::DrawList& list) {
  const Vec2 screen = list.viewport;
  list.ui.push_back(draw::UiRect{{0.f, 0.f}, screen, kDim});
  draw::UiText title;
  title.text = "PAUSED";
  title.position = {screen.x * 0.5f, screen.y * 0.45f};
  title.size = 72.f;
  title.align = draw::Align::Centre;
  title.outline = 0.08f;
  list.ui.push_back(title);
  draw::UiText hint = title;
  hint.text = "P to play on";
  hint.position.y += 70.f;
  hint.size = 30.f;
  list.ui.push_back(hint);
}

/// The frames a second, small in the top left corner.
void addFpsOverlay(draw::DrawList& list, double perSecond) {
  draw::UiText t;
  char text[32];
  std::snprintf(text, sizeof text, "%.0f fps", perSecond);
  t.text = text;
  t.position = {8.f, 14.f};
  t.size = 20.f;
  t.outline = 0.1f;
  list.ui.push_back(t);
}

}  // namespace

struct WindowedGame::Parts {
  Window window;
  std::unique_ptr<Session> session;
  Renderer renderer;
  AudioOutput audio;
  std::vector<AudioClip> clips;
  std::unique_ptr<SceneView> view;
  std::unique_ptr<PointerRouter> router;
  draw::DrawList list;
  std::vector<bm::InputEvent> events;
  FrameRate frameRate;
  bool panelWaiting = false;  // as the last frame drawn showed it

  /// Draws the scene as it is, poses advanced by `dt`, with the overlays asked for.
  void draw(const Options& options, float dt) {
    const SceneObject* panel = waitingPanel(session->engine());
    panelWaiting = panel != nullptr;
    view->setBackdrop(panel, kDim);
    view->build(session->engine(), list, dt);
    if (router->paused()) addPausedOverlay(list);
    if (options.showFps) addFpsOverlay(list, frameRate.perSecond());
    renderer.draw(list);
  }
};

WindowedGame::WindowedGame(Options options) : options_(std::move(options)), parts_(std::make_unique<Parts>()) {}

WindowedGame::~WindowedGame() {
  if (parts_->session) {
    parts_->session->engine().drawHook = nullptr;
    parts_->session->engine().soundHook = nullptr;
  }
}

Engine& WindowedGame::engine() { return parts_->session->engine(); }
Renderer& WindowedGame::renderer() { return parts_->renderer; }
Window& WindowedGame::window() { return parts_->window; }

int WindowedGame::start() {
  Parts& p = *parts_;
  if (Result<> opened =
          p.window.open(options_.width, options_.height, options_.fullscreen, "botmarch", Window::onlyGles());
      !opened) {
    // "no display: ..." says it all; anything else is a window SDL could not make.
    const std::string error = opened.message();
    const char* what = error.starts_with("no display:") ? "" : "cannot open a window: ";
    std::fprintf(stderr, "botmarch: %s%s; to run without a window, use --headless\n", what, error.c_str());
    return 1;
  }
  Options sessionOptions = options_;
  sessionOptions.width = p.window.width();
  sessionOptions.height = p.window.height();
  p.session = std::make_unique<Session>(sessionOptions);
  if (Result<> started = p.session->start(); !started) {
    std::fprintf(stderr, "botmarch: %s\n", started.message().c_str());
    return 2;
  }
  if (Result<> ready = p.renderer.init(p.window); !ready) {
    std::fprintf(stderr, "botmarch: cannot start the renderer: %s\n", ready.message().c_str());
    return 1;
  }
  // One line of our own when there is no sound device; the drivers' own noise is kept quiet.
  if (Result<> sound = p.audio.open(options_.mute); !sound) {
    std::fprintf(stderr, "botmarch: no sound device (%s); playing silently\n", sound.message().c_str());
  } else if (!p.audio.fallbackReason().empty()) {
    std::fprintf(stderr, "botmarch: no sound device (%s); playing silently\n", p.audio.fallbackReason().c_str());
  }
  p.clips = synthesizeGameClips();

  Engine& engine = p.session->engine();
  p.view = std::make_unique<SceneView>(p.renderer, engine.project());
  p.router = std::make_unique<PointerRouter>(*p.session, *p.view);
  engine.drawHook = [&p, this] { p.draw(options_, Time::deltaTime()); };
  engine.soundHook = [&p](const AudioRequest& r) {
    if (r.clip.empty()) {
      p.audio.stop(static_cast<int>(r.source));
    } else if (const AudioClip* c = findClip(p.clips, r.clip)) {
      p.audio.play(static_cast<int>(r.source), *c, r.volume);
    }
  };
  last_ = Window::now();
  return 0;
}

WindowedGame::FrameEnd WindowedGame::frame() {
  Parts& p = *parts_;
  p.events.clear();
  p.window.poll(p.events);
  for (const auto& e : p.events)
    if (!p.router->handle(e, p.renderer)) return FrameEnd::Quit;

  frameStart_ = Window::now();
  p.frameRate.frame(frameStart_);
  if (p.router->paused()) {
    // No frame runs and no time passes (nor is any recorded): the scene is drawn as it stands.
    last_ = frameStart_;
    p.draw(options_, 0.f);
    return FrameEnd::Continue;
  }
  // Real time between frames unless a fixed frame time was asked for; a long stall (a
  // window drag, a breakpoint) counts as one tenth of a second at most.
  const float frameDt = options_.dtGiven ? options_.dt : static_cast<float>(std::clamp(frameStart_ - last_, 0.0, 0.1));
  last_ = frameStart_;
  Engine& engine = p.session->engine();
  int levelBefore = engine.levelIndex();
  p.session->frame(frameDt);
  if (engine.levelIndex() != levelBefore) p.router->forgetPress();
  ++frame_;
  const std::optional<long long> limit = p.session->frameLimit();
  if (!limit || frame_ < *limit) return FrameEnd::Continue;
  if (!options_.screenshotPath.empty()) {
    if (Result<> written = p.renderer.writePng(options_.screenshotPath); !written) {
      std::fprintf(stderr, "botmarch: %s\n", written.message().c_str());
      status_ = 1;
    }
  }
  return FrameEnd::Last;
}

void WindowedGame::present() { parts_->window.swap(); }

bool WindowedGame::paused() const { return parts_->router && parts_->router->paused(); }

bool WindowedGame::panelWaiting() const { return parts_->panelWaiting; }

int WindowedGame::finish() {
  Session& session = *parts_->session;
  if (Result<> finished = session.finish(); !finished) {
    std::fprintf(stderr, "botmarch: %s\n", finished.message().c_str());
    status_ = 1;
  }
  if (session.failedLevelLoads() > 0) status_ = 1;  // each was reported as it happened
  return status_;
}

namespace {

/// What the frame loop owns while the game plays.
struct PlayedGame {
  explicit PlayedGame(const Options& options) : game(options) {}
  WindowedGame game;
  PageReport page;

  FrameRequest step() {
    const WindowedGame::FrameEnd end = game.frame();
    if (end == WindowedGame::FrameEnd::Quit) return {.goOn = false};
    game.present();
    page.frameShown(game.engine(), game.framesRun());
    if (end == WindowedGame::FrameEnd::Last) return {.goOn = false};
    // A picture that waits for the player needs no more than a few frames a second, with or
    // without vsync; the frames run as ever, only fewer of them a second. Otherwise the
    // game's target frame rate holds where the display does not pace the frames.
    if (game.paused() || game.panelWaiting()) return {.frameRate = kWaitingFrameRate};
    return {.frameRate = game.window().vsync() ? 0 : std::max(Time::targetFrameRate(), 0)};
  }
};

}  // namespace

int runWindowed(const Options& options) {
  auto played = std::make_shared<PlayedGame>(options);
  if (int status = played->game.start()) return status;
  return runFrameLoop(
      {.step = [played] { return played->step(); }, .finish = [played] { return played->game.finish(); }});
}
#endif

}  // namespace bm
