/*
 * Fails each transfer as it begins, through the usual main-queue delivery.
 */
#include "engine/network/null/null_transport.h"

namespace eng {

void NullTransport::begin(std::uint64_t id, TransferSpec) {
  TransferResult result;
  result.error = "no network";
  finished(id, std::move(result));
}

}  // namespace eng
