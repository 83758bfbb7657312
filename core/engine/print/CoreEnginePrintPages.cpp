// The engine's print pagination: the request text goes to the script as it
// is; the reply's pages are read strictly, so a reply of the wrong shape
// prints nothing rather than a partial job.
#include "core/engine/CoreEngine.h"
#include "core/engine/EngineEnvelope.h"

namespace corvelane {

std::vector<EnginePrintPage> CoreEngine::printPages(const std::string& requestJSON) {
    const nlohmann::json data = callObject("CorvelaneCoreEngine.printPages", requestJSON);
    try {
        return decodePrintPages(data);
    } catch (const EnginePrintDecodeError& error) {
        throw CoreEngineError(CoreEngineErrorCode::parseFailed, std::string(engine::kEnvelopeDecodeFailed) + error.what());
    }
}

}  // namespace corvelane
