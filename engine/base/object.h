// Intrusive reference counting and the per-frame release pool.
//
// A factory (`create`) hands back an object that is already in the release
// pool: whoever wants to keep it retains it (adding a node to a parent does),
// and the pool drops its own reference at the end of the frame. An object
// created and never kept is therefore freed after the frame it was made in.
#pragma once

#include <cassert>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace eng {

class Object {
 public:
  Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object();

  void retain() { ++refs_; }
  void release();
  // Hands one reference to the release pool; returns this for chaining.
  Object* autorelease();

  std::uint32_t referenceCount() const { return refs_; }

 private:
  std::uint32_t refs_ = 1;
};

class ReleasePool {
 public:
  static ReleasePool& instance();

  void add(Object* o) { pending_.push_back(o); }
  // Releases every object handed in since the last drain. Objects that are
  // autoreleased while draining wait for the next drain.
  void drain();
  std::size_t size() const { return pending_.size(); }

 private:
  std::vector<Object*> pending_;
};

// The factory pattern shared by engine objects and screens: construct, run
// `init(args...)`, and on success autorelease; on failure delete and return
// null. T::init must return bool.
template <class T, class... Args>
T* makeObject(Args&&... args) {
  // Owned until init succeeds, so an init that throws (a content fault in
  // tests) frees it too.
  std::unique_ptr<T> o(new T());
  if (!o->init(std::forward<Args>(args)...)) return nullptr;
  o->autorelease();
  return o.release();
}

// Owning smart pointer for engine code that keeps an object beyond a frame.
template <class T>
class Retained {
 public:
  Retained() = default;
  Retained(T* p) : p_(p) { if (p_) p_->retain(); }  // NOLINT(google-explicit-constructor)
  Retained(const Retained& o) : Retained(o.p_) {}
  Retained(Retained&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  Retained& operator=(Retained o) noexcept { std::swap(p_, o.p_); return *this; }
  ~Retained() { if (p_) p_->release(); }

  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }
  void reset() { Retained().swapWith(*this); }

 private:
  void swapWith(Retained& o) { std::swap(p_, o.p_); }
  T* p_ = nullptr;
};

}  // namespace eng
