/*
 * Deletes an object with its last reference, given up directly or by the pool.
 */
#include "engine/base/object.h"

namespace eng {

Object::~Object() = default;

void Object::release() {
  assert(refs_ > 0);
  if (--refs_ == 0) delete this;
}

Object* Object::autorelease() {
  ReleasePool::instance().add(this);
  return this;
}

ReleasePool& ReleasePool::instance() {
  static ReleasePool pool;
  return pool;
}

void ReleasePool::drain() {
  std::vector<Object*> batch;
  // Releasing may run destructors that add to pending_, which would invalidate a loop over it.
  batch.swap(pending_);
  for (Object* o : batch) o->release();
}

}  // namespace eng
