#pragma once

#include <cstdint>

#include <QString>
#include <QStringListModel>

namespace corvane {

// The folders a typed path can be completed with, as rows of full text for a
// QCompleter: for "/home/me/Do" the folders of "/home/me/", each row the text
// up to the last '/' followed by the folder's name and a '/'. The folder is
// listed on the background pool, never on the UI thread (it may sit on a
// stalled mount); only the newest request's answer is used. Hidden folders
// are listed once the name typed after the last '/' starts with a dot. A
// leading "~" stands for the home folder, as in the path field. UI thread only.
class FolderCompletions : public QStringListModel {
    Q_OBJECT
public:
    explicit FolderCompletions(QObject* parent = nullptr);

    // Lists the folder `typed` names up to its last '/', unless that folder
    // (and hidden choice) is the one already listed or being listed.
    void setTyped(const QString& typed);

signals:
    // The rows for the newest request are in.
    void listed();

private:
    QString m_prefix;  // the text up to and including its last '/'
    bool m_hidden = false;
    bool m_requested = false;
    std::uint64_t m_generation = 0;
};

}  // namespace corvane
