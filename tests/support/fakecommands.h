#pragma once

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

// The recording stand-in for the camera program and the shutdown command: every start
// appends its arguments as one line to calls.log.
class FakeCommands
{
public:
    FakeCommands()
    {
        QFile script(m_dir.filePath("fake"));
        script.open(QIODevice::WriteOnly);
        script.write(QStringLiteral("#!/bin/sh\necho \"$*\" >> '%1'\n").arg(log()).toUtf8());
        script.close();
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
        qputenv("VELARIX_CAMERA_CMD", (script.fileName() + " camera").toUtf8());
        qputenv("VELARIX_SHUTDOWN_CMD", (script.fileName() + " shutdown now").toUtf8());
    }
    QString log() const { return m_dir.filePath("calls.log"); }
    QStringList calls() const
    {
        QFile file(log());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    void clear() const { QFile::remove(log()); }

private:
    QTemporaryDir m_dir;
};
