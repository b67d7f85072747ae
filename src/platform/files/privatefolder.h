#pragma once

#include <QString>

// A folder of this user's alone inside a folder every user can write to (the temporary folder),
// where another user could otherwise have made the name first: a folder of theirs, a link
// elsewhere, or one they can still write to.
namespace PrivateFolder {

// Makes the folder with mode 0700 when it is missing; "" when it is now there and this user's
// alone, otherwise why it may not be used ("<path> belongs to another user").
QString make(const QString& path);

// As make, without making it: "" when it is there and safe, or missing (missing says so).
QString check(const QString& path, bool* missing);

} // namespace PrivateFolder
