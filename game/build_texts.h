#pragma once
// The texts that are settings of the build: the title's credit line, the signature under the
// read-error report and the contact address of the closing lines.

#include "platform/services/short_text.h"

ShortText CreditText();
ShortText SignatureText();
ShortText ContactAddress();
