#pragma once
// The commands that take a picture out of the program or bring one in: "Batch..", "Print",
// "Print Preview..", "Scan Image..", "Screen capture..", "Set As Desktop WallPaper" and
// "Export..".
#include <string>

#include "core/io/PictureIO.h"

namespace lumivra {

class TMainForm;
class TPicSheet;

void BindOutputCommands(TMainForm& form);

// "Scan Image..": the scanner (a list when there are several), one scan on a worker thread
// with a progress window, then a new document "Picture". No scanner gives a notice.
void ScanImage(TMainForm& form);

// "Export..": the current layer alone, through the save dialog, in the format of the chosen
// extension; the document keeps its file name and flags.
void ExportCurrentLayer(TMainForm& form);
// The file name the export dialog proposes: the layer's name in the picture's folder, with
// the picture's extension (".png" for pictures that are no file yet).
std::string ExportProposedName(const TPicSheet& doc);
// Writes the current layer of doc alone.
void ExportLayer(const TPicSheet& doc, const std::string& path, const TWriteOptions& options = {});

} // namespace lumivra
