#pragma once
// First-in, first-out queues as described fields: written in level files and shown in the
// scene dump as a plain list, oldest entry first.
#include <deque>
#include <string>

#include "platform/fields.h"

namespace bm {

template <class E>
struct FieldTraits<std::deque<E>> {
  static std::string kindName() { return std::string("queue of ") + FieldTraits<E>::kind(); }
  static const char* kind() {
    static const std::string k = kindName();
    return k.c_str();
  }
  static void load(std::deque<E>& v, const json& j, LoadContext& c) {
    if (!j.is_array()) c.fail("expected a list, got " + jsonTypeName(j));
    std::deque<E> out(j.size());
    std::string base = c.pointer;
    for (size_t i = 0; i < j.size(); ++i) {
      c.pointer = base + "/" + std::to_string(i);
      FieldTraits<E>::load(out[i], j[i], c);
    }
    c.pointer = base;
    v = std::move(out);
  }
  static json dump(const std::deque<E>& v, const DumpContext& d) {
    json a = json::array();
    for (const auto& e : v) a.push_back(FieldTraits<E>::dump(e, d));
    return a;
  }
  static void copy(std::deque<E>& dst, const std::deque<E>& src, const CloneMap& m) {
    dst.resize(src.size());
    for (size_t i = 0; i < src.size(); ++i) FieldTraits<E>::copy(dst[i], src[i], m);
  }
  static bool empty(const std::deque<E>& v) { return v.empty(); }
};

}  // namespace bm
