/*
 * Tells whether a text can be compared as it stands or must first be converted to NFC.
 */
#include "core/services/NoteTextKeys.h"

#include <unicode/normalizer2.h>

namespace corvelane::notetext {

bool isNFC(std::string_view text) {
    bool ascii = true;
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    // ASCII text, the empty one included, is in NFC by definition.
    if (ascii) return true;
    if (!isValidUTF8(text)) return false;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
    // False only costs the callers a conversion through nfc.
    if (U_FAILURE(status)) return false;
    bool normalized =
        normalizer->isNormalizedUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())), status);
    return U_SUCCESS(status) && normalized;
}

}  // namespace corvelane::notetext
