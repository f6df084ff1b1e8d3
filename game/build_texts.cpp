/*
 * Turns three strings set by build macros into ShortText values on request.
 */
#include "game/build_texts.h"

ShortText CreditText() { return ShortText(SPINDROPPER_CREDIT_TEXT); }
ShortText SignatureText() { return ShortText(SPINDROPPER_SIGNATURE_TEXT); }
ShortText ContactAddress() { return ShortText(SPINDROPPER_CONTACT_ADDRESS); }
