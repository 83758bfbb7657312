/*
 * Holds one engine in a function-local static, built by the first call.
 */
#include "support/TestEngine.h"

#include "core/engine/CoreResourceBundle.h"

namespace corvelane::test {

std::shared_ptr<CoreEngine> testEngine() {
    static const std::shared_ptr<CoreEngine> engine = std::make_shared<CoreEngine>(coreResourceBundle());
    return engine;
}

}  // namespace corvelane::test
