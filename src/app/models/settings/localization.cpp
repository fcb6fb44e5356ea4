/*
 * Serves every user-visible string of the app from one compile-time table. Each row holds a key,
 * the key's identifier as text, an English text and a Japanese text. Two static Table objects,
 * built on first use, turn every row into a QString once; a Localization refers to one of them, so
 * text() is a plain array index. The static_asserts tie the table to the L10nKey enumeration: one
 * row per key, in key order, so a key's numeric value is also its row in entries and in
 * Table::texts. resolve maps the language setting to one of the two instances, and fill puts
 * arguments into the %n placeholders of the format texts.
 */
#include "app/models/settings/localization.h"

#include <array>
#include <iterator>

namespace corvane {

namespace {

// One row of the table. Rows are read only by position and are never searched.
struct Entry {
    // Checked at compile time against the row's position; no lookup reads it.
    L10nKey key;
    // The key's identifier exactly as written in its ENTRY line, produced by stringizing; keyName
    // returns it.
    const char* name;
    // Both texts are narrow UTF-8 literals, and Table converts the chosen column with fromUtf8.
    const char* english;
    const char* japanese;
};

// Placeholders are %1, %2, ... in argument order.
#define ENTRY(key, english, japanese) {L10nKey::key, #key, english, japanese},
// A new key needs a row here at the position of its enumerator, and the asserts below reject a
// missing, extra or misplaced row. Rows that share a text, such as the several loading texts, are
// still separate rows because their keys differ. The '&' markers in menu titles are kept as
// written; nothing in this file treats them.
constexpr Entry entries[] = {
    ENTRY(settingsFontSection, "Font", "フォント")
    ENTRY(settingsMonospacedFont, "Monospaced Font", "等幅フォント")
    ENTRY(settingsSystemMonospaced, "System Monospaced", "システム等幅")
    ENTRY(settingsLanguageSection, "Language", "言語")
    ENTRY(settingsLanguage, "Language", "言語")
    ENTRY(languageSystem, "System", "システムに従う")
    ENTRY(confirmBeforeTrashLabel, "Confirm Before Moving to Trash", "ゴミ箱の前に確認")
    ENTRY(floatOnTop, "Float on Top", "最前面に表示")
    ENTRY(pathBarSwitchToText, "Switch to Text Editing", "テキスト編集に切替")
    ENTRY(pathBarSwitchToBreadcrumb, "Switch to Breadcrumb View", "パス階層表示に切替")
    ENTRY(pathFieldPlaceholder, "Path", "パス")
    ENTRY(pathCompletions, "Matching Folders", "一致するフォルダ")
    ENTRY(columnName, "Name", "名前")
    ENTRY(columnSize, "Size", "サイズ")
    ENTRY(columnModified, "Date Modified", "更新日")
    ENTRY(cannotOpen, "Can't Open", "開けません")
    ENTRY(emptyFolder, "Empty Folder", "空のフォルダ")
    ENTRY(noMatches, "No Matches", "該当なし")
    ENTRY(filterPlaceholder, "Filter", "絞り込み")
    ENTRY(filterOnlyInListView, "Only Available in List View", "リスト表示でのみ利用可")
    ENTRY(errorTitle, "Error", "エラー")
    ENTRY(ok, "OK", "OK")
    ENTRY(close, "Close", "閉じる")
    ENTRY(preview, "Preview", "プレビュー")
    ENTRY(duplicateTitle, "An Item With the Same Name Already Exists", "同じ名前の項目があります")
    ENTRY(replace, "Replace", "置き換える")
    ENTRY(keepBoth, "Keep Both", "両方残す")
    ENTRY(skip, "Skip", "スキップ")
    ENTRY(applyToAllDuplicates, "Apply the chosen action to all duplicate items.", "選択した方法を、重複するすべての項目に適用します。")
    ENTRY(undo, "Undo", "取り消す")
    ENTRY(redo, "Redo", "やり直す")
    ENTRY(copyPath, "Copy Path", "パスをコピー")
    ENTRY(copy, "Copy", "コピー")
    ENTRY(cut, "Cut", "カット")
    ENTRY(paste, "Paste", "ペースト")
    ENTRY(copyToOtherPane, "Copy to Other Pane", "もう片方のペインへコピー")
    ENTRY(moveToOtherPane, "Move to Other Pane", "もう片方のペインへ移動")
    ENTRY(rename, "Rename…", "名前を変更…")
    ENTRY(bulkRename, "Bulk Rename…", "一括リネーム…")
    ENTRY(modeReplace, "Replace", "置換")
    ENTRY(modeSequence, "Sequence", "連番")
    ENTRY(findLabel, "Find", "検索")
    ENTRY(replaceLabel, "Replace With", "置換後")
    ENTRY(baseNameLabel, "Base Name", "ベース名")
    ENTRY(startNumberLabel, "Start Number", "開始番号")
    ENTRY(applyConfirm, "Apply", "適用")
    ENTRY(moveToTrash, "Move to Trash", "ゴミ箱に入れる")
    ENTRY(showInFolder, "Show in Folder", "フォルダ内に表示")
    ENTRY(compress, "Compress", "圧縮")
    ENTRY(extract, "Extract", "展開")
    ENTRY(getInfo, "Get Info", "情報を見る")
    ENTRY(infoKind, "Kind", "種類")
    ENTRY(infoSize, "Size", "サイズ")
    ENTRY(infoCreated, "Created", "作成日")
    ENTRY(infoModified, "Modified", "更新日")
    ENTRY(infoPermissions, "Permissions", "権限")
    ENTRY(infoLinkTarget, "Link To", "リンク先")
    ENTRY(infoFolder, "Folder", "フォルダ")
    ENTRY(infoSymbolicLink, "Symbolic Link", "シンボリックリンク")
    ENTRY(infoSymbolicLinkToFormat, "Symbolic Link to %1", "%1 へのシンボリックリンク")
    ENTRY(selectionCountFormat, "%1 selected", "%1 項目を選択")
    ENTRY(calculating, "Calculating…", "計算中…")
    ENTRY(renameTitle, "Rename", "名前を変更")
    ENTRY(newNamePlaceholder, "New Name", "新しい名前")
    ENTRY(cancel, "Cancel", "キャンセル")
    ENTRY(renameConfirm, "Rename", "変更")
    ENTRY(newFolderTitle, "New Folder", "新規フォルダ")
    ENTRY(folderNamePlaceholder, "Folder Name", "フォルダ名")
    ENTRY(newFileTitle, "New File", "新規ファイル")
    ENTRY(fileNamePlaceholder, "File Name", "ファイル名")
    ENTRY(duplicate, "Duplicate", "複製")
    ENTRY(createConfirm, "Create", "作成")
    ENTRY(sidebarFavorites, "Favorites", "よく使う場所")
    ENTRY(sidebarBookmarks, "Bookmarks", "ブックマーク")
    ENTRY(addBookmark, "Add Current Location", "現在の場所を追加")
    ENTRY(removeBookmark, "Remove", "削除")
    ENTRY(sidebarHome, "Home", "ホーム")
    ENTRY(sidebarDesktop, "Desktop", "デスクトップ")
    ENTRY(sidebarDocuments, "Documents", "書類")
    ENTRY(sidebarDownloads, "Downloads", "ダウンロード")
    ENTRY(sidebarApplications, "Applications", "アプリケーション")
    ENTRY(showHiddenShow, "Show Hidden Files", "隠しファイルを表示")
    ENTRY(showHiddenHide, "Hide Hidden Files", "隠しファイルを隠す")
    ENTRY(showRightPane, "Show Right Pane", "右ペインを表示")
    ENTRY(hideRightPane, "Hide Right Pane", "右ペインを隠す")
    ENTRY(viewModeList, "List View", "リスト表示")
    ENTRY(viewModeColumn, "Column View", "カラム表示")
    ENTRY(fuzzyFinderPlaceholder, "Search files (under current folder)", "ファイルを検索（現在のフォルダ以下）")
    ENTRY(fuzzyTypeToSearch, "Type to search", "入力して検索")
    ENTRY(fuzzyTruncated, "Showing partial results (too many matches)", "結果が多いため一部のみ表示しています")
    ENTRY(titleCreated, "Created", "作成")
    ENTRY(titleModified, "Modified", "更新")
    ENTRY(fontSizeFormat, "Size: %1 pt", "サイズ: %1 pt")
    ENTRY(itemCountFormat, "%1 items", "%1 項目")
    ENTRY(selectionSummaryFormat, "%1 selected · %2 total", "%1 項目を選択 ・ 合計 %2")
    ENTRY(freeSpaceFormat, "%1 free", "空き %1")
    ENTRY(transferProgressFormat, "Transferring %1 / %2", "転送中 %1 / %2")
    ENTRY(trashConfirmFormat, "Move %1 items to Trash?", "%1 項目をゴミ箱に入れますか？")
    ENTRY(itemsSelectedFormat, "%1 items selected", "%1個の項目を選択")
    ENTRY(shownOfTotalFormat, "%1 of %2 shown", "%2 項目中 %1 項目を表示")
    ENTRY(statusSeparator, " · ", " ・ ")
    ENTRY(staleListingNotice, "Earlier listing, not current", "以前の一覧（最新ではありません）")
    // --- core errors and plural forms
    ENTRY(errorNotEnoughSpaceSizesFormat, "“%1” needs %2, but only %3 are free.", "「%1」には %2 が必要ですが、空きは %3 しかありません。")
    ENTRY(itemCountOneFormat, "%1 item", "%1 項目")
    ENTRY(trashConfirmOneFormat, "Move %1 item to Trash?", "%1 項目をゴミ箱に入れますか？")
    ENTRY(itemsSelectedOneFormat, "%1 item selected", "%1個の項目を選択")
    ENTRY(errorItemFormat, "“%1”: %2", "「%1」: %2")
    ENTRY(errorCorruptFileFormat, "“%1” couldn't be opened because it isn't in the correct format.", "「%1」は正しい形式ではないため、開けませんでした。")
    ENTRY(errorWriteUnknownFormat, "“%1” couldn't be saved.", "「%1」を保存できませんでした。")
    ENTRY(errorFileExistsFormat, "“%1” couldn't be saved because an item with the same name already exists.", "同じ名前の項目がすでにあるため、「%1」を保存できませんでした。")
    ENTRY(errorInvalidNameFormat, "“%1” can't be used as a name. A name can't be empty, “.” or “..”, or contain “/”.", "「%1」は名前として使えません。空の名前、「.」「..」、および「/」を含む名前は使えません。")
    ENTRY(errorIntoItselfFormat, "“%1” can't be copied or moved into itself or into a folder inside it.", "「%1」を、それ自身やその中のフォルダにコピーまたは移動することはできません。")
    ENTRY(errorReplaceContainingFolderFormat, "“%1” can't be replaced by “%2”, which is inside “%1”.", "「%1」の中にある「%2」で、「%1」を置き換えることはできません。")
    ENTRY(errorArchiveEncryptedFormat, "“%1” is encrypted. Corvane doesn't extract encrypted archives.", "「%1」は暗号化されています。Corvane は暗号化されたアーカイブを展開しません。")
    ENTRY(errorNotEnoughSpaceFormat, "“%1” doesn't fit: there isn't enough free space on the destination.", "展開先の空き容量が足りないため、「%1」を展開できません。")
    ENTRY(errorTrashProtectedFormat, "“%1” can't be moved to the Trash: the root folder, your home folder and the folders that contain it are never moved.", "「%1」はゴミ箱に入れられません。ルートフォルダ、ホームフォルダ、およびホームフォルダを含むフォルダは移動できません。")
    ENTRY(errorTrashHoldsTrashFormat, "“%1” can't be moved to the Trash because it contains the Trash folder itself.", "「%1」にはゴミ箱のフォルダそのものが含まれているため、ゴミ箱に入れられません。")
    ENTRY(errorTrashRestoreSourceKeptFormat, "“%1” was not restored: it can't be removed from the Trash, so the copy made at its original location was removed again.", "「%1」は元に戻されませんでした。ゴミ箱から取り除けないため、元の場所に作ったコピーを削除しました。")
    ENTRY(errorCopyChangedSinceFormat, "“%1” was changed after it was copied, so undo kept it.", "「%1」はコピーした後に変更されたため、取り消しでは残しました。")
    ENTRY(errorLeftAtSourceFormat, "“%1” appeared or changed while it was being moved, so it was left where it was.", "「%1」は移動中に追加または変更されたため、元の場所に残しました。")
    ENTRY(errorCopyDiffersFormat, "The copy “%2” read back differently from its original “%1”, so it was not kept.", "コピー「%2」を読み戻した内容が元の「%1」と異なるため、コピーを残しませんでした。")
    ENTRY(errorCopySourceChangedFormat, "“%1” changed while it was being copied, so its copy was not kept.", "「%1」はコピー中に変更されたため、コピーを残しませんでした。")
    ENTRY(errorRenamedItemReplacedFormat, "“%1” is no longer the item that was renamed, so undo left it as it is.", "「%1」は名前を変更した項目ではなくなっているため、取り消しではそのままにしました。")
    ENTRY(settingsVerifyCopies, "Verify Copies", "コピーを照合")
    ENTRY(transfersVerify, "Verify", "照合")
    ENTRY(errorClipboardNoResponse, "The clipboard did not respond. The program that put something on it may be busy or stopped; copy the items again and paste.", "クリップボードが応答しませんでした。内容をコピーしたアプリケーションが応答していない可能性があります。もう一度コピーしてから貼り付けてください。")
    ENTRY(errorNoTerminal, "No terminal application was found. Install one (for example xterm), or set the TERMINAL environment variable to the terminal to use.", "ターミナルアプリケーションが見つかりません。ターミナル（xterm など）をインストールするか、環境変数 TERMINAL に使用するターミナルを設定してください。")
    ENTRY(errorTerminalFailedFormat, "The terminal “%1” could not be started: %2", "ターミナル「%1」を起動できませんでした: %2")
    ENTRY(reasonPermissionDenied, "Permission denied", "アクセス権がありません")
    ENTRY(reasonNoSuchItem, "No such file or directory", "ファイルまたはフォルダが見つかりません")
    ENTRY(reasonItemExists, "File exists", "同じ名前の項目がすでにあります")
    ENTRY(reasonNoSpace, "No space left on device", "ディスクの空き容量が足りません")
    ENTRY(reasonQuotaExceeded, "Disk quota exceeded", "ディスク使用量の上限を超えました")
    ENTRY(reasonReadOnly, "Read-only file system", "読み取り専用のファイルシステムです")
    ENTRY(reasonNameTooLong, "File name too long", "名前が長すぎます")
    ENTRY(reasonFolderNotEmpty, "Directory not empty", "フォルダが空ではありません")
    ENTRY(reasonNotAFolder, "Not a directory", "フォルダではありません")
    ENTRY(reasonIsAFolder, "Is a directory", "フォルダです")
    ENTRY(reasonBusy, "Device or resource busy", "使用中です")
    ENTRY(reasonInputOutput, "Input/output error", "入出力エラーが発生しました")
    ENTRY(reasonTooManyLinks, "Too many levels of symbolic links", "シンボリックリンクの階層が深すぎます")
    ENTRY(reasonFileTooLarge, "File too large", "ファイルが大きすぎます")
    ENTRY(reasonCancelled, "Operation canceled", "操作はキャンセルされました")
    ENTRY(reasonCrossDevice, "Invalid cross-device link", "別のデバイスへのリンクはできません")
    ENTRY(reasonNoApplicationFormat, "no application “%1” is installed",
          "アプリケーション「%1」はインストールされていません")
    ENTRY(reasonDidNotStart, "it did not start", "起動しませんでした")
    // (end of section)
    // --- pane, list, path bar and status bar
    ENTRY(goBack, "Back", "戻る")
    ENTRY(goForward, "Forward", "進む")
    ENTRY(goUp, "Enclosing Folder", "上のフォルダへ")
    ENTRY(reload, "Reload", "再読み込み")
    ENTRY(newTab, "New Tab", "新規タブ")
    ENTRY(closeTabFormat, "Close %1", "%1 を閉じる")
    ENTRY(tabStrip, "Tabs", "タブ")
    ENTRY(scrollTabsBack, "Earlier Tabs", "前のタブを表示")
    ENTRY(scrollTabsForward, "Later Tabs", "後のタブを表示")
    ENTRY(nextTab, "Next Tab", "次のタブ")
    ENTRY(previousTab, "Previous Tab", "前のタブ")
    ENTRY(tabNumberFormat, "Tab %1", "タブ %1")
    ENTRY(lastTab, "Last Tab", "最後のタブ")
    ENTRY(openInTerminal, "Open in Terminal", "ターミナルで開く")
    ENTRY(pathBar, "Path Bar", "パスバー")
    ENTRY(statusBar, "Status Bar", "ステータスバー")
    ENTRY(fileListAccessibleName, "Files", "ファイル一覧")
    ENTRY(closeFilter, "Close Filter", "絞り込みを閉じる")
    ENTRY(loadingFolder, "Loading…", "読み込み中…")
    // (end of section)
    // --- menus, sheets, preview and transfers
    ENTRY(trashConfirmOne, "Move 1 item to Trash?", "1 項目をゴミ箱に入れますか？")
    ENTRY(trashConfirmNameFormat, "Move “%1” to Trash?", "「%1」をゴミ箱に入れますか？")
    ENTRY(quotedNameFormat, "“%1”", "「%1」")
    ENTRY(nameListSeparator, ", ", "、")
    ENTRY(namesAndMoreFormat, "%1 and %2 more", "%1ほか %2 項目")
    ENTRY(bulkRenameMode, "Rename Mode", "名前変更の方法")
    ENTRY(bulkRenamePlan, "New Names", "変更後の名前")
    ENTRY(previewTruncatedFormat, "Only the first %1 of %2 are shown.", "先頭の %1 のみ表示しています（全体 %2）。")
    ENTRY(previewUnreadable, "The contents can't be shown.", "内容を表示できません。")
    ENTRY(previewLoading, "Loading…", "読み込み中…")
    ENTRY(transfersTitle, "Transfers", "転送")
    ENTRY(transferBytesFormat, "%1 of %2", "%1 / %2")
    ENTRY(conflictNameFormat, "“%1” already exists in this location.", "「%1」はこの場所に既にあります。")
    ENTRY(conflictNewFormat, "New: %1, modified %2", "新しい項目: %1、変更日 %2")
    ENTRY(conflictExistingFormat, "Existing: %1, modified %2", "既存の項目: %1、変更日 %2")
    ENTRY(conflictIdentical, "Both files have the same contents.", "2 つのファイルの内容は同じです。")
    ENTRY(conflictDifferent, "The files are the same size but their contents differ.", "2 つのファイルは同じサイズですが、内容が異なります。")
    ENTRY(conflictFolder, "Folder", "フォルダ")
    ENTRY(conflictApplyToAllFormat, "Apply to all clashing names (%1 left)", "重複するすべての名前に適用（残り %1 件）")
    ENTRY(jobErrorTitle, "An Item Could Not Be Transferred", "項目を転送できませんでした")
    ENTRY(retry, "Retry", "再試行")
    ENTRY(skipAll, "Skip All", "すべてスキップ")
    ENTRY(pause, "Pause", "一時停止")
    ENTRY(resume, "Resume", "再開")
    ENTRY(runNow, "Run Now", "今すぐ実行")
    ENTRY(dismiss, "Dismiss", "閉じる")
    ENTRY(showTransfers, "Show Transfers", "転送を表示")
    ENTRY(noTransfers, "No transfers", "転送はありません")
    ENTRY(jobCopyFormat, "Copying %1 to “%2”", "%1 を「%2」にコピー")
    ENTRY(jobMoveFormat, "Moving %1 to “%2”", "%1 を「%2」に移動")
    ENTRY(jobTrashFormat, "Moving %1 to the Trash", "%1 をゴミ箱に移動")
    ENTRY(jobEraseFormat, "Deleting %1", "%1 を削除")
    ENTRY(jobExtractFormat, "Extracting %1", "%1 を展開")
    ENTRY(jobCompressFormat, "Compressing %1", "%1 を圧縮")
    ENTRY(jobRestoreFormat, "Restoring %1", "%1 を元に戻す")
    ENTRY(jobEmptyTrash, "Emptying the Trash", "ゴミ箱を空にする")
    ENTRY(jobRenameFormat, "Renaming %1", "%1 の名前を変更")
    ENTRY(jobItemsFormat, "%1 items", "%1 項目")
    ENTRY(jobQueued, "Queued", "待機中")
    ENTRY(jobWaitingForDisk, "Waiting for the transfer ahead onto this disk", "同じディスクへの先の転送を待っています")
    ENTRY(jobPaused, "Paused", "一時停止中")
    ENTRY(jobAsking, "Waiting for your answer", "回答を待っています")
    ENTRY(jobSkippedFormat, "Done; %1 skipped:", "完了。%1 件をスキップしました:")
    ENTRY(jobSpeedFormat, "%1/s, %2 left", "%1/秒、残り %2")
    ENTRY(recoveryTitle, "Interrupted Work", "中断された作業")
    ENTRY(recoveryCopyFormat, "Copy of %1 to “%2”", "%1 の「%2」へのコピー")
    ENTRY(recoveryMoveFormat, "Move of %1 to “%2”", "%1 の「%2」への移動")
    ENTRY(recoveryExtractFormat, "Extraction of %1 to “%2”", "%1 の「%2」への展開")
    ENTRY(recoveryRenameFormat, "Renaming of %1 in “%2”", "「%2」内の %1 の名前変更")
    ENTRY(recoveryDoneFormat, "%1: %2 of %3 done", "%1：%3 中 %2 完了")
    ENTRY(recoveryOnlyResume, "Its sources were already being removed, so it can only be finished.", "移動元の削除が始まっていたため、完了させることしかできません。")
    ENTRY(recoveryRollBack, "Roll Back", "元に戻す")
    ENTRY(recoveryDiscard, "Discard", "破棄")
    ENTRY(recoveryLater, "Later", "後で")
    ENTRY(recoveryWaitingFormat, "%1 (waiting for its disk)", "%1（ディスクの接続待ち）")
    ENTRY(recoveryLeftoversFormat, "Partial copies left by interrupted work in “%1”: %2", "「%1」に中断された作業の不完全なコピーが残っています: %2")
    ENTRY(recoveryRemove, "Remove", "削除")
    ENTRY(recoveryKeep, "Keep", "残す")
    ENTRY(recoveryRefusedFormat, "Records of interrupted work could not be read and were left alone: %1", "中断された作業の記録を読み取れなかったため、そのままにしました: %1")
    ENTRY(recoveryRefusedItemFormat, "%1: %2", "%1: %2")
    ENTRY(recoveryRefusedDamaged, "it is damaged", "記録が壊れています")
    ENTRY(recoveryRefusedOtherVersion, "it was written by another version of Corvane", "別のバージョンの Corvane が書いた記録です")
    ENTRY(recoveryRefusedOtherUser, "it was written for another user", "別のユーザーの記録です")
    ENTRY(recoveryRefusedNotRegular, "it is not an ordinary file of yours, or it is too large", "あなたの通常のファイルではないか、大きすぎます")
    ENTRY(recoveryRefusedUnsafePaths, "it names places its work could not have written to", "作業が書き込むはずのない場所を指しています")
    ENTRY(recoveryRefusedUnreadable, "it could not be opened", "開けませんでした")
    ENTRY(secondsFormat, "%1 s", "%1 秒")
    ENTRY(minutesFormat, "%1 min", "%1 分")
    // (end of section)
    // --- columns and fuzzy finder palette
    ENTRY(columnBrowserName, "Columns", "カラム")
    ENTRY(columnNameFormat, "Column: %1", "カラム: %1")
    ENTRY(columnLoading, "Loading…", "読み込み中…")
    ENTRY(columnPreviewPanel, "Preview", "プレビュー")
    ENTRY(fuzzyFinderName, "Go to Item…", "項目へ移動…")
    ENTRY(fuzzyResultsName, "Search Results", "検索結果")
    ENTRY(fuzzyScanning, "Scanning…", "検索中…")
    // (end of section)
    // --- application shell, sidebar and settings window
    ENTRY(toolbarAccessible, "Toolbar", "ツールバー")
    ENTRY(toolbarMore, "More Toolbar Items", "その他のツールバー項目")
    ENTRY(closeTab, "Close Tab", "タブを閉じる")
    ENTRY(settingsTitle, "Settings", "設定")
    ENTRY(fontSizeLabel, "Font Size", "フォントサイズ")
    ENTRY(settingsSample, "Sample", "サンプル")
    ENTRY(menuFile, "&File", "ファイル(&F)")
    ENTRY(menuEdit, "&Edit", "編集(&E)")
    ENTRY(menuView, "&View", "表示(&V)")
    ENTRY(menuGo, "&Go", "移動(&G)")
    ENTRY(menuHelp, "&Help", "ヘルプ(&H)")
    ENTRY(quit, "Quit", "終了")
    ENTRY(settingsMenuItem, "Settings…", "設定…")
    ENTRY(aboutMenuItem, "About Corvane", "Corvane について")
    ENTRY(aboutFormat, "Corvane %1\nA two-pane file manager.", "Corvane %1\n2ペインのファイルマネージャ。")
    ENTRY(sidebarAccessible, "Sidebar", "サイドバー")
    ENTRY(paneDivider, "Pane Divider", "ペインの区切り")
    ENTRY(leftPane, "Left Pane", "左ペイン")
    ENTRY(rightPane, "Right Pane", "右ペイン")
    ENTRY(focusLeftPane, "Focus Left Pane", "左のペインへ")
    ENTRY(focusRightPane, "Focus Right Pane", "右のペインへ")
    ENTRY(windowTitleLabel, "Current Folder", "現在のフォルダ")
    // (end of section)
    // --- commander keys and trash
    ENTRY(trashPlace, "Trash", "ゴミ箱")
    ENTRY(trashColumnOriginal, "Original Location", "元の場所")
    ENTRY(trashColumnDeleted, "Date Deleted", "削除日")
    ENTRY(restore, "Restore", "元に戻す")
    ENTRY(deletePermanently, "Delete Permanently", "完全に削除")
    ENTRY(emptyTrash, "Empty Trash", "ゴミ箱を空にする")
    ENTRY(deleteConfirmOneFormat, "Permanently delete 1 item (%1)?", "1 項目（%1）を完全に削除しますか？")
    ENTRY(deleteConfirmFormat, "Permanently delete %1 items (%2)?", "%1 項目（%2）を完全に削除しますか？")
    ENTRY(deleteCannotUndo, "This cannot be undone.", "この操作は取り消せません。")
    ENTRY(trashIsEmpty, "Trash is empty", "ゴミ箱は空です")
    ENTRY(restoreConflictOneFormat, "“%1” already exists in its original location.", "「%1」は元の場所にすでにあります。")
    ENTRY(restoreConflictFormat, "%1 items already exist in their original locations.", "%1 項目は元の場所にすでにあります。")
    ENTRY(deletingProgressFormat, "Deleting %1 of %2…", "%2 項目中 %1 項目を削除中…")
    ENTRY(restoringProgressFormat, "Restoring %1 of %2…", "%2 項目中 %1 項目を元に戻し中…")
    ENTRY(trashFilterPlaceholder, "Filter Trash", "ゴミ箱を絞り込み")
    ENTRY(trashItems, "Trashed Items", "ゴミ箱の項目")
    ENTRY(trashDateUnknown, "Unknown", "不明")
    ENTRY(trashErrorLocationFormat, "%1 (Original location: %2)", "%1（元の場所: %2）")
    ENTRY(swapPanes, "Swap Panes", "ペインを入れ替える")
    ENTRY(switchPane, "Switch to Other Pane", "反対のペインへ")
    ENTRY(openItem, "Open", "開く")
    ENTRY(newFolderCommand, "New Folder", "新規フォルダ")
    ENTRY(selectAll, "Select All", "すべてを選択")
    ENTRY(showFilter, "Filter the List", "リストを絞り込む")
    ENTRY(editPath, "Type a Path…", "パスを入力…")
    // (end of section)
    // --- locations requested by other programs
    ENTRY(locationsLeftOutFormat, "%1 more locations were not opened: one request opens at most %2 new tabs.", "%1 か所は開きませんでした。一度に開く新しいタブは %2 個までです。")
    ENTRY(locationsLeftOutOneFormat, "1 more location was not opened: one request opens at most %2 new tabs.", "1 か所は開きませんでした。一度に開く新しいタブは %2 個までです。")
    // --- permissions in the info sheet
    ENTRY(permissionOwner, "Owner", "所有者")
    ENTRY(permissionGroup, "Group", "グループ")
    ENTRY(permissionOthers, "Others", "その他")
    ENTRY(permissionRead, "Read", "読み取り")
    ENTRY(permissionWrite, "Write", "書き込み")
    ENTRY(permissionExecute, "Execute", "実行")
    ENTRY(permissionBoxFormat, "%1: %2", "%1: %2")
    ENTRY(errorPermissionsFormat, "The permissions of “%1” couldn't be changed: %2", "「%1」の権限を変更できませんでした: %2")
    // (end of section)
    // --- opening with another application
    ENTRY(openWith, "Open With", "このアプリケーションで開く")
    ENTRY(openWithOther, "Other Application…", "その他のアプリケーション…")
    ENTRY(openWithDefaultFormat, "%1 (Default)", "%1（デフォルト）")
    ENTRY(appChooserTitle, "Choose an Application", "アプリケーションを選択")
    ENTRY(appChooserMessageFormat, "Open “%1” with:", "「%1」を開くアプリケーション:")
    ENTRY(appChooserFilter, "Filter Applications", "アプリケーションを絞り込む")
    ENTRY(appChooserAlways, "Always use for this kind of file", "この種類のファイルには常にこれを使う")
    ENTRY(appChooserNone, "No application matches.", "一致するアプリケーションはありません。")
    ENTRY(errorOpenWithFormat, "“%1” couldn't be opened with %2: %3", "「%1」を %2 で開けませんでした: %3")
    ENTRY(errorSetDefaultAppFormat, "The default application for %1 couldn't be set: %2", "%1 のデフォルトのアプリケーションを設定できませんでした: %2")
    ENTRY(viewModeIcons, "Icon View", "アイコン表示")
    ENTRY(fileGridAccessibleName, "Icons", "アイコン")
    ENTRY(iconsLarger, "Larger Icons", "アイコンを大きく")
    ENTRY(iconsSmaller, "Smaller Icons", "アイコンを小さく")
    ENTRY(settingsThumbnailsSection, "Thumbnails", "サムネイル")
    ENTRY(settingsThumbnailRemote, "Show Thumbnails of Files on Network Folders", "ネットワークフォルダのファイルのサムネイルを表示")
    ENTRY(settingsThumbnailSizeLimit, "Only for Files Up To", "対象ファイルの上限")
    // (end of section)
    // --- select by pattern and file search
    ENTRY(selectMatching, "Select Items Matching…", "パターンで選択…")
    ENTRY(deselectMatching, "Deselect Items Matching…", "パターンで選択解除…")
    ENTRY(invertSelection, "Invert Selection", "選択を反転")
    ENTRY(patternPlaceholder, "Pattern, e.g. *.jpg; *.png", "パターン（例: *.jpg; *.png）")
    ENTRY(patternSelect, "Select", "選択")
    ENTRY(patternDeselect, "Deselect", "選択解除")
    ENTRY(findFiles, "Find Files…", "ファイルを検索…")
    ENTRY(searchBar, "Find Files", "ファイルを検索")
    ENTRY(searchNamePlaceholder, "Name, e.g. *.txt", "名前（例: *.txt）")
    ENTRY(searchNameGlob, "Name matches", "名前が一致")
    ENTRY(searchNameContains, "Name contains", "名前を含む")
    ENTRY(searchContentPlaceholder, "Containing text", "含まれるテキスト")
    ENTRY(searchRegex, "Regex", "正規表現")
    ENTRY(searchMatchCase, "Match Case", "大文字と小文字を区別")
    ENTRY(searchMinSize, "At least (KB)", "最小 (KB)")
    ENTRY(searchMaxSize, "At most (KB)", "最大 (KB)")
    ENTRY(searchModified, "Modified", "変更日")
    ENTRY(searchModifiedAny, "Any time", "指定なし")
    ENTRY(searchModifiedDay, "Within a day", "1 日以内")
    ENTRY(searchModifiedWeek, "Within a week", "1 週間以内")
    ENTRY(searchModifiedMonth, "Within a month", "1 か月以内")
    ENTRY(searchKind, "Kind", "種類")
    ENTRY(searchKindAll, "Files and folders", "ファイルとフォルダ")
    ENTRY(searchKindFiles, "Files", "ファイル")
    ENTRY(searchKindFolders, "Folders", "フォルダ")
    ENTRY(searchHidden, "Hidden Files", "隠しファイル")
    ENTRY(searchFollowLinks, "Follow Links", "リンクをたどる")
    ENTRY(searchOneFileSystem, "This File System Only", "このファイルシステムのみ")
    ENTRY(searchStop, "Stop", "停止")
    ENTRY(searchResults, "Search Results", "検索結果")
    ENTRY(searchColumnFolder, "Folder", "フォルダ")
    ENTRY(searchColumnLine, "Matching Line", "一致した行")
    ENTRY(searchProgressFormat, "Searching… %1 folders, %2 read", "検索中… フォルダ %1 個、%2 読み込み")
    ENTRY(searchFoundFormat, "%1 found", "%1 件見つかりました")
    ENTRY(searchFoundOne, "1 found", "1 件見つかりました")
    ENTRY(searchStoppedFormat, "%1 found (stopped)", "%1 件見つかりました（停止）")
    ENTRY(searchFailedFormat, "Couldn't search %1 items", "%1 項目を検索できませんでした")
    ENTRY(searchFailedItemFormat, "“%1”: %2", "「%1」: %2")
    ENTRY(searchFailedOne, "Couldn't search 1 item", "1 項目を検索できませんでした")
    ENTRY(searchTooComplex, "Too complex to search", "複雑すぎて検索できません")
    ENTRY(searchBadRegexFormat, "The regular expression is not valid: %1", "正規表現が正しくありません: %1")
    ENTRY(searchPlaceFormat, "Search in %1", "%1 を検索")
    // (end of section)
    // --- servers and drives
    ENTRY(connectToServer, "Connect to Server…", "サーバへ接続…")
    ENTRY(connectServerTitle, "Connect to Server", "サーバへ接続")
    ENTRY(serverAddressLabel, "Server Address", "サーバのアドレス")
    ENTRY(serverAddressHint, "sftp://, smb://, dav://, davs:// or ftp:// address", "sftp://、smb://、dav://、davs://、ftp:// のアドレス")
    ENTRY(connect, "Connect", "接続")
    ENTRY(recentServers, "Recent Servers", "最近のサーバ")
    ENTRY(sidebarNetwork, "Network", "ネットワーク")
    ENTRY(sidebarDevices, "Devices", "デバイス")
    ENTRY(unmount, "Unmount", "アンマウント")
    ENTRY(eject, "Eject", "取り出す")
    ENTRY(safelyRemove, "Safely Remove", "安全に取り外す")
    ENTRY(forgetServer, "Remove from Recent", "最近の項目から削除")
    ENTRY(passwordTitle, "Password Required", "パスワードが必要です")
    ENTRY(userNameLabel, "User Name", "ユーザ名")
    ENTRY(domainLabel, "Domain", "ドメイン")
    ENTRY(passwordLabel, "Password", "パスワード")
    ENTRY(connectAnonymously, "Connect Anonymously", "匿名で接続")
    ENTRY(rememberNever, "Forget Password Immediately", "パスワードをすぐに忘れる")
    ENTRY(rememberSession, "Remember Password Until You Log Out", "ログアウトまでパスワードを記憶する")
    ENTRY(rememberForever, "Remember Forever", "パスワードを永久に記憶する")
    ENTRY(questionTitle, "Question", "確認")
    ENTRY(errorConnectFormat, "Couldn't connect to “%1”: %2", "「%1」に接続できませんでした: %2")
    ENTRY(errorUnsupportedAddressFormat, "“%1” is not an address this app can connect to. Use sftp://, smb://, dav://, davs:// or ftp://.", "「%1」は接続できるアドレスではありません。sftp://、smb://、dav://、davs://、ftp:// を使ってください。")
    ENTRY(errorNoGvfs, "Servers and drives need the desktop's GVfs service, which is not running or not installed (packages gvfs, gvfs-backends and gvfs-fuse).", "サーバとドライブにはデスクトップの GVfs サービスが必要ですが、動作していないかインストールされていません(パッケージ gvfs、gvfs-backends、gvfs-fuse)。")
    ENTRY(errorNoFuseFormat, "“%1” is connected, but its files can't be reached as a folder: GVfs's FUSE service (package gvfs-fuse) is not running.", "「%1」に接続しましたが、フォルダとして開けません: GVfs の FUSE サービス(パッケージ gvfs-fuse)が動作していません。")
    ENTRY(errorServerAddressFormat, "“%1” does not name a server this app can connect to: the host must be a host name, an IPv4 address or an IPv6 address in brackets, and neither the host nor the user may start with “-”.", "「%1」は接続できるサーバを指していません。ホストはホスト名、IPv4 アドレス、または角括弧で囲んだ IPv6 アドレスでなければならず、ホストとユーザは「-」で始めることはできません。")
    ENTRY(errorConnectManyFormat, "%1 of %2 servers couldn't be connected to:", "%2 台中 %1 台のサーバに接続できませんでした:")
    ENTRY(andMoreFormat, "…and %1 more", "…ほか %1 件")
    ENTRY(serversLeftOutFormat, "Not opened, as one request connects to at most %1 servers: %2", "一度に接続するサーバは %1 台までのため、次は開きませんでした: %2")
    ENTRY(openManyTitleFormat, "Open %1 files with %2?", "%1 個のファイルを %2 で開きますか?")
    ENTRY(openManyDetailFormat, "%2 opens each file in a window of its own: this starts it %1 times.", "%2 はファイルごとに別のウインドウで開きます。%1 回起動されます。")
    ENTRY(openAll, "Open All", "すべて開く")
    ENTRY(errorServerNotAnswering, "The server is not answering.", "サーバが応答しません。")
    ENTRY(errorUnmountFormat, "“%1” couldn't be unmounted: %2", "「%1」をアンマウントできませんでした: %2")
    ENTRY(errorInUseFormat, "“%1” is in use.", "「%1」は使用中です。")
    ENTRY(errorInUseByFormat, "“%1” is in use by %2.", "「%1」は %2 が使用中です。")
    ENTRY(errorMountVolumeFormat, "“%1” couldn't be opened: %2", "「%1」を開けませんでした: %2")
    ENTRY(deletePermanentlyFormat, "“%1” can't be moved to the trash on this server. Delete it permanently?", "このサーバでは「%1」をゴミ箱に入れられません。完全に削除しますか?")
    ENTRY(deletePermanentlyManyFormat, "These %1 items can't be moved to the trash on this server. Delete them permanently?", "このサーバではこれら %1 個の項目をゴミ箱に入れられません。完全に削除しますか?")
    // (end of section)
};
#undef ENTRY

// This compares the row count only. Together with the order check below, it guarantees that
// entries[i].key is i for every i below l10nKeyCount. text, keyName and Table rely on this, since
// none of them checks bounds or keys.
static_assert(std::size(entries) == l10nKeyCount, "every key needs exactly one entry");

// Runs at compile time inside static_assert. If the rows for keys 3 and 4 were swapped,
// entries[3].key would be 4, the function would return false and the build would stop.
constexpr bool entriesFollowKeyOrder()
{
    // The loop bound is l10nKeyCount, which the assert above makes equal to the row count, so
    // entries[i] stays in range.
    for (int i = 0; i < l10nKeyCount; ++i) {
        if (static_cast<int>(entries[i].key) != i)
            return false;
    }
    return true;
}
// A build that passes has one row per key in enumeration order; reordering the enumerators without
// reordering the rows fails here.
static_assert(entriesFollowKeyOrder(), "entries must be listed in key order");

}  // namespace

// Holds one language's texts as QStrings. It is built here by english() and japanese(), each once,
// and kept for the rest of the program.
struct Localization::Table {
    AppLanguage language;
    // Indexed by a key's numeric value, the same index as entries.
    std::array<QString, l10nKeyCount> texts;

    // Any language other than japanese gets the English column. The shown code builds tables only
    // for english and japanese, so language names the column actually loaded.
    explicit Table(AppLanguage tableLanguage) : language(tableLanguage)
    {
        for (int i = 0; i < l10nKeyCount; ++i) {
            const Entry& entry = entries[i];
            // Each text is converted once here, so later text() calls return a stored QString
            // without decoding again.
            texts[i] = QString::fromUtf8(language == AppLanguage::japanese ? entry.japanese : entry.english);
        }
    }
};

// A default-built Localization starts from the Japanese instance.
Localization::Localization() : Localization(japanese()) {}

const Localization& Localization::english()
{
    // Function-local statics are built on the first call and, by the language rules, only once
    // even if threads call at the same time. The table is declared first, so it exists before the
    // instance that keeps its address. Its static lifetime keeps that address valid for the rest
    // of the program.
    static const Table table(AppLanguage::english);
    // The instance is built from the table's address; the table itself is not copied.
    static const Localization localization(&table);
    return localization;
}

const Localization& Localization::japanese()
{
    // Same pattern as english(), over the Japanese column.
    static const Table table(AppLanguage::japanese);
    static const Localization localization(&table);
    return localization;
}

// Explicit choices win. For system, only the first preferred language counts: ["ja-JP", "en-US"]
// gives Japanese, ["en-GB", "ja"] gives English, and an empty list gives English.
Localization Localization::resolve(AppLanguage language, const QStringList& preferredLanguages)
{
    // Only system breaks out of the switch. Any value that no case names also reaches the code
    // below and is resolved like system.
    switch (language) {
    case AppLanguage::japanese:
        return japanese();
    case AppLanguage::english:
        return english();
    case AppLanguage::system:
        break;
    }
    // QStringList::first must not be called on an empty list, hence the substitute "en".
    const QString first = preferredLanguages.isEmpty() ? QStringLiteral("en") : preferredLanguages.first();
    // The prefix test is case-sensitive: "ja" and "ja_JP" match, "JA" does not.
    return first.startsWith(QLatin1String("ja")) ? japanese() : english();
}

AppLanguage Localization::language() const
{
    // The result is english or japanese, never system, even for an instance returned by resolve
    // for the system setting, because every table is built with one of those two.
    return m_table->language;
}

const QString& Localization::text(L10nKey key) const
{
    // There is no bounds check, so key must lie below l10nKeyCount. The reference points into a
    // static table and stays valid for the life of the program.
    return m_table->texts[static_cast<std::size_t>(key)];
}

// The Japanese and English labels are fixed strings, each in its own language, so they read the
// same whichever table is in use. Only the system choice is translated, through the languageSystem
// row.
QString Localization::languageLabel(AppLanguage language) const
{
    switch (language) {
    case AppLanguage::japanese:
        return QStringLiteral("日本語");
    case AppLanguage::english:
        return QStringLiteral("English");
    case AppLanguage::system:
        break;
    }
    // Reached for system and for any value that no case names.
    return text(L10nKey::languageSystem);
}

const char* Localization::keyName(L10nKey key)
{
    // Uses the same direct indexing as text(), with the same precondition on key. The returned
    // pointer is a string literal with static storage, so callers may keep it.
    return entries[static_cast<std::size_t>(key)].name;
}

// A placeholder is a '%' followed by one digit from 1 to 9. A pattern may use them in any order,
// skip some or repeat one: errorReplaceContainingFolderFormat repeats %1, and
// locationsLeftOutOneFormat uses only %2. For example, "“%1”: %2" with arguments "a%2b" and "x"
// gives "“a%2b”: x", because inserted text is never scanned again.
QString Localization::fill(const QString& pattern, std::initializer_list<QString> arguments)
{
    // One pass over the pattern, so that text inserted for %1 is not mistaken
    // for a later placeholder (QString::arg chains would do that).
    QString out;
    // Leaves room beyond the pattern length for inserted text; it only saves reallocation and does
    // not change the result.
    out.reserve(pattern.size() + 32);
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        // A '%' at the very end of the pattern has no following character and is copied as is.
        if (c == u'%' && i + 1 < pattern.size()) {
            // digitValue returns -1 for a non-digit, so "%x" yields index -2 and "%0" yields -1,
            // and both are copied literally. Only one character is read, so "%10" is the first
            // argument followed by "0".
            const int index = pattern.at(i + 1).digitValue() - 1;
            // A placeholder numbered above the argument count, such as %3 with two arguments,
            // stays in the output as written. Extra arguments are simply never used.
            if (index >= 0 && index < static_cast<int>(arguments.size())) {
                // arguments is an initializer_list, which has no operator[], so the argument is
                // reached by advancing begin() by index.
                out += *(arguments.begin() + index);
                // Steps past the digit so it is not copied after the inserted argument.
                ++i;
                continue;
            }
        }
        // Reached for every ordinary character and for each '%' that did not form a valid
        // placeholder.
        out += c;
    }
    // A pattern without placeholders comes back unchanged, and an empty pattern gives an empty
    // string.
    return out;
}

}  // namespace corvane
