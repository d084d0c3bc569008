// All of the core library's free text functions (the toolbox that message
// scripts also see under the same names). Include the narrower headers where
// only a few are needed.
#pragma once

#include "core/TextBlocks.h"
#include "core/TextCase.h"
#include "core/TextCutting.h"
#include "core/TextFiles.h"
#include "core/TextFilters.h"
#include "core/TextParsing.h"
#include "core/TextWords.h"
