// The one place that chooses a network backend.
#include "engine/base/log.h"
#include "engine/network/curl/curl_transport.h"
#include "engine/network/null/null_transport.h"
#include "engine/network/transport.h"

namespace eng {
namespace {
// A function-local static exists from its first use, so a backend can be chosen even during static
// initialisation.
NetworkBackend& chosen() {
  static NetworkBackend b = NetworkBackend::Curl;
  return b;
}
// Turns true just before the shared transport is built; from then on a new choice could not take
// effect and is refused.
bool& sharedCreated() {
  static bool created = false;
  return created;
}
}  // namespace

std::unique_ptr<Transport> makeTransport(NetworkBackend backend) {
  switch (backend) {
    case NetworkBackend::Null:
      return std::make_unique<NullTransport>();
    case NetworkBackend::Curl:
      if (auto curl = CurlTransport::create()) return curl;
      log("network: libcurl could not be set up; running without network");
      return std::make_unique<NullTransport>();
  }
  // Reached only for a value outside the enumerators. Every path returns a transport, which
  // shared() relies on when it dereferences the result.
  return std::make_unique<NullTransport>();
}

bool selectNetworkBackend(NetworkBackend backend) {
  if (sharedCreated()) return false;
  chosen() = backend;
  return true;
}

Transport& Transport::shared() {
  static const std::unique_ptr<Transport> transport = [] {
    sharedCreated() = true;
    return makeTransport(chosen());
  }();
  return *transport;
}

}  // namespace eng
