#pragma once
// Animation flags: the data that drives a model's procedural poses (the renderer reads it).
#include <string>

#include "platform/component.h"
#include "platform/fields.h"
#include "platform/flag_set.h"

namespace bm {

/// Named boolean flags that drive a model's procedural poses.
class Animator : public Component {
 public:
  static constexpr const char* kTypeName = "Animator";
  FlagSet flags;  // names shared with the template's, values of its own
  float speed = 1.f;

  void SetBool(const std::string& name, bool value) { flags.set(name, value); }
  bool GetBool(const std::string& name) const { return flags.get(name); }
  static void describe(FieldList<Animator>& f) {
    f.field("flags", &Animator::flags).field("speed", &Animator::speed, atLeast(0));
  }
};

}  // namespace bm
