/*
 * Hands out the product name constant through an ordinary function.
 */
#include "app/define/client_info.h"

namespace client_info {
const char* productName() { return kProductName; }
}  // namespace client_info
