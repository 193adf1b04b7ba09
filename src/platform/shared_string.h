#pragma once
// An immutable string that copies share: one pointer, to a block that counts its holders.
//
// Scene objects keep their name and tag in one. The clones of a template share the name of the
// template's object, and every object given a tag shares that tag's one block (`interned`), so
// ten thousand robots keep two pointers each instead of two strings.
//
// The count is not atomic: an engine and its objects stay on the thread that made them (as their
// pools do, see pool.h), and the interned blocks are per thread. The blocks that every thread
// shares (the empty string, "Untagged") are never counted and never freed.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace bm {

class SharedString {
 public:
  /// The empty string.
  SharedString() noexcept : block_(emptyBlock()) {}
  explicit SharedString(std::string text) : block_(new Block{std::move(text), 1}) {}
  SharedString(const SharedString& other) noexcept : block_(other.block_) { retain(); }
  SharedString(SharedString&& other) noexcept : block_(std::exchange(other.block_, emptyBlock())) {}
  SharedString& operator=(SharedString other) noexcept {
    std::swap(block_, other.block_);
    return *this;
  }
  ~SharedString() { release(); }

  const std::string& str() const { return block_->text; }
  /// This thread's one block for `text`, made on first use: for the few strings that many
  /// objects carry (tags). It lives as long as the thread.
  static SharedString interned(std::string_view text);
  /// "Untagged", shared by every thread.
  static SharedString untagged() noexcept { return SharedString(untaggedBlock()); }

 private:
  struct Block {
    std::string text;
    uint32_t holders;  // 0: one of the shared blocks, never counted
  };
  explicit SharedString(Block* b) noexcept : block_(b) { retain(); }
  void retain() const noexcept {
    if (block_->holders) ++block_->holders;
  }
  void release() noexcept {
    if (block_->holders && --block_->holders == 0) delete block_;
  }
  static Block* emptyBlock() noexcept;
  static Block* untaggedBlock() noexcept;

  Block* block_;
};

}  // namespace bm
