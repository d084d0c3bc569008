// Text toolbox, file names and whole-file and whole-stream reads and writes.
// Conventions: see core/text/TextCutting.h. Path delimiters are the platform's
// ("/", and "\" where a name arrives in the Windows form).
#pragma once

#include <string>

#include "platform/SysUtils.h"

namespace kx {

class TStream;

// --- File names -------------------------------------------------------------

// The name part without its last extension ("/a/b.c.txt" gives "b.c").
std::string ExtractFilenameWithoutExtension(const std::string& Filename);
// NewExt not empty: replaces the extension of the name part with "." + NewExt,
// or appends it when the name part has none. NewExt empty: cuts the text before
// its first "." anywhere (also one in a folder name).
std::string MakeFileExt(const std::string& FileName, const std::string& NewExt);
// Splits at the first "." of the text into base and extension and reads the
// digits at the end of the base as a number: base without them + (number + 1) +
// "." + extension. "scan007.txt" gives "scan8.txt", "scan7" gives "scan8.", and a
// base of digits only counts as having no number ("123.txt" gives "1231.txt").
// The number has no upper limit.
std::string IncrementFileName(const std::string& FileName);
std::string NumberedFileName(const std::string& FileName, int Number);
std::string UnNumberedFileName(const std::string& FileName);

// --- Files and streams --------------------------------------------------------
// A file that cannot be opened raises EFOpenError, one that cannot be created
// EFCreateError (platform/Streams.h). The share modes of the Windows form are
// requested as written; this platform does not enforce them.

std::string LoadFileAsString(const std::string& Filename);  // readers may share, writers not
TBytes LoadFileToBytes(const std::string& Filename);
std::string ReadFileAsString(const std::string& Filename);  // opened without sharing
// Create or overwrite the file and write the bytes (nothing for an empty text).
void SaveStringAsFile(const std::string& Filename, const std::string& S);
void WriteStringToFile(const std::string& Filename, const std::string& S);
void SaveBytesToFile(const std::string& Filename, const TBytes& Bytes);
// Empties the stream, then writes the bytes of S.
void WriteStringToStream(const std::string& S, TStream& Stream);
// A string stream's text directly; any other stream's whole content from position 0.
std::string StreamToString(TStream& Stream);
TBytes StreamToBytes(TStream& Stream);

}  // namespace kx
