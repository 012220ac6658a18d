#pragma once

#include <QString>
#include <QStringList>

#include "SimOptions.h"

extern const char* const SimUsage;

// false with `error` set on a bad command line.
bool ParseSimArgs(const QStringList& args, SimOptions& options, QString& error);
