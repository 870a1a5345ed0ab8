#pragma once
// Files dropped on a window from a file manager: a text/uri-list naming one local file.

#include <QString>
#include <functional>
#include <optional>

class QMimeData;
class QWidget;

namespace qrn {

// The file a drag carries: exactly one URL, a local one, naming something that exists and is no
// folder. Nothing for anything else, and nothing for the program's own hybrid drags.
std::optional<QString> DroppedLocalFile(const QMimeData *mime);

// Takes such drops on `window` and on every widget inside it that takes drops of its own, and
// hands the path to `open` after the drop has ended (a file manager waits for the drop to
// finish; a question asked inside it would hold the file manager up). Every other drag passes on
// untouched, so the widgets' own drops keep working.
void AcceptFileDrops(QWidget &window, std::function<void(const QString &)> open);

} // namespace qrn
