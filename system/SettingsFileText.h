#pragma once

// The text of a value in a settings file as the operator typed it. A file written by hand may
// hold a value without quotes that contains a comma, such as
//     BlockDirVersion3=/srv/blocks/v3.1,dome
// which QSettings reads as a list of two strings; this gives the text after the "=" instead.

#include <optional>
#include <QString>

// The text after "name=" on the line of the value `name` outside any group (or in [General]) of
// the settings file, with the blanks around it taken off; nothing when the file does not exist or
// holds no such line.
std::optional<QString> SettingsFileText(const QString& fileName, const QString& name);
