// All of the core library's free text functions (the toolbox that message
// scripts also see under the same names). Include the narrower headers where
// only a few are needed.
#pragma once

#include "core/text/TextBlocks.h"
#include "core/text/TextCase.h"
#include "core/text/TextCutting.h"
#include "core/text/TextFiles.h"
#include "core/text/TextFilters.h"
#include "core/text/TextParsing.h"
#include "core/text/TextWords.h"
