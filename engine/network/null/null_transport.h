// The transport for runs without a network: every transfer fails with "no
// network" at the next frame step, touching no file.
#pragma once

#include "engine/network/transport.h"

namespace eng {

class NullTransport final : public Transport {
 public:
  NullTransport() = default;
  ~NullTransport() override = default;
  const char* name() const override { return "null"; }

 protected:
  void begin(std::uint64_t id, TransferSpec spec) override;
  void abort(std::uint64_t) override {}
  void abortAll() override {}
};

}  // namespace eng
