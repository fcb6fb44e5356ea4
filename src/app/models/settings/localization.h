#pragma once

// The interface texts in English and Japanese.
//
// Every user-visible text is named by an `L10nKey`; a `Localization` is one
// complete table (English or Japanese) and yields the text of a key:
//
//     const Localization& tr = provider.current();      // see LocalizationProvider
//     button->setText(tr.text(L10nKey::copyToOtherPane));
//     label->setText(tr.format(L10nKey::selectionSummaryFormat, 3, sizeText));
//
// Keys ending in "Format" are patterns. `format` fills their placeholders in
// order with its arguments: integers are written in plain digits (no grouping),
// QStrings are inserted as they are, and inserted text is never scanned again,
// so a file name containing "%2" stays intact. The arguments come in the same
// order in both languages.
//
// A Localization is a small value (it points at one of two constant tables),
// copied freely and never changing; `english()` and `japanese()` are the two
// tables, and `resolve` picks one for the language setting. A default
// constructed Localization is the Japanese table: what a view shows before it
// is handed the resolved one. Windows follow the current choice through
// LocalizationProvider (localization_provider.h). All of this is thread-safe.

#include <concepts>
#include <initializer_list>
#include <type_traits>

#include <QString>
#include <QStringList>

#include "app/models/settings/app_language.h"

namespace corvane {

enum class L10nKey {
    settingsFontSection,
    settingsMonospacedFont,
    settingsSystemMonospaced,
    settingsLanguageSection,
    settingsLanguage,
    languageSystem,
    confirmBeforeTrashLabel,
    floatOnTop,
    pathBarSwitchToText,
    pathBarSwitchToBreadcrumb,
    pathFieldPlaceholder,
    pathCompletions,
    columnName,
    columnSize,
    columnModified,
    cannotOpen,
    emptyFolder,
    noMatches,
    filterPlaceholder,
    filterOnlyInListView,
    errorTitle,
    ok,
    close,
    preview,
    duplicateTitle,
    replace,
    keepBoth,
    skip,
    applyToAllDuplicates,
    undo,
    redo,
    copyPath,
    copy,
    cut,
    paste,
    copyToOtherPane,
    moveToOtherPane,
    rename,
    bulkRename,
    modeReplace,
    modeSequence,
    findLabel,
    replaceLabel,
    baseNameLabel,
    startNumberLabel,
    applyConfirm,
    moveToTrash,
    showInFolder,
    compress,
    extract,
    getInfo,
    infoKind,
    infoSize,
    infoCreated,
    infoModified,
    infoPermissions,
    infoLinkTarget,
    infoFolder,
    infoSymbolicLink,
    infoSymbolicLinkToFormat,
    selectionCountFormat,
    calculating,
    renameTitle,
    newNamePlaceholder,
    cancel,
    renameConfirm,
    newFolderTitle,
    folderNamePlaceholder,
    newFileTitle,
    fileNamePlaceholder,
    duplicate,
    createConfirm,
    sidebarFavorites,
    sidebarBookmarks,
    addBookmark,
    removeBookmark,
    sidebarHome,
    sidebarDesktop,
    sidebarDocuments,
    sidebarDownloads,
    sidebarApplications,
    showHiddenShow,
    showHiddenHide,
    showRightPane,
    hideRightPane,
    viewModeList,
    viewModeColumn,
    fuzzyFinderPlaceholder,
    fuzzyTypeToSearch,
    fuzzyTruncated,
    titleCreated,
    titleModified,
    fontSizeFormat,
    itemCountFormat,
    selectionSummaryFormat,
    freeSpaceFormat,
    transferProgressFormat,
    trashConfirmFormat,
    itemsSelectedFormat,
    shownOfTotalFormat,
    statusSeparator,
    staleListingNotice,
    // --- core errors and plural forms
    errorNotEnoughSpaceSizesFormat,
    itemCountOneFormat,
    trashConfirmOneFormat,
    itemsSelectedOneFormat,
    errorItemFormat,
    errorCorruptFileFormat,
    errorWriteUnknownFormat,
    errorFileExistsFormat,
    errorInvalidNameFormat,
    errorIntoItselfFormat,
    errorReplaceContainingFolderFormat,
    errorArchiveEncryptedFormat,
    errorNotEnoughSpaceFormat,
    errorTrashProtectedFormat,
    errorTrashHoldsTrashFormat,
    errorTrashRestoreSourceKeptFormat,
    errorCopyChangedSinceFormat,
    errorLeftAtSourceFormat,
    errorCopyDiffersFormat,
    errorCopySourceChangedFormat,
    errorRenamedItemReplacedFormat,
    settingsVerifyCopies,
    transfersVerify,
    errorClipboardNoResponse,
    errorNoTerminal,
    errorTerminalFailedFormat,
    reasonPermissionDenied,
    reasonNoSuchItem,
    reasonItemExists,
    reasonNoSpace,
    reasonQuotaExceeded,
    reasonReadOnly,
    reasonNameTooLong,
    reasonFolderNotEmpty,
    reasonNotAFolder,
    reasonIsAFolder,
    reasonBusy,
    reasonInputOutput,
    reasonTooManyLinks,
    reasonFileTooLarge,
    reasonCancelled,
    reasonCrossDevice,
    reasonNoApplicationFormat,
    reasonDidNotStart,
    // (end of section)
    // --- pane, list, path bar and status bar
    goBack,
    goForward,
    goUp,
    reload,
    newTab,
    closeTabFormat,
    tabStrip,
    scrollTabsBack,
    scrollTabsForward,
    nextTab,
    previousTab,
    tabNumberFormat,
    lastTab,
    openInTerminal,
    pathBar,
    statusBar,
    fileListAccessibleName,
    closeFilter,
    loadingFolder,
    // (end of section)
    // --- menus, sheets, preview and transfers
    trashConfirmOne,
    trashConfirmNameFormat,
    quotedNameFormat,
    nameListSeparator,
    namesAndMoreFormat,
    bulkRenameMode,
    bulkRenamePlan,
    previewTruncatedFormat,
    previewUnreadable,
    previewLoading,
    transfersTitle,
    transferBytesFormat,
    conflictNameFormat,
    conflictNewFormat,
    conflictExistingFormat,
    conflictIdentical,
    conflictDifferent,
    conflictFolder,
    conflictApplyToAllFormat,
    jobErrorTitle,
    retry,
    skipAll,
    pause,
    resume,
    runNow,
    dismiss,
    showTransfers,
    noTransfers,
    jobCopyFormat,
    jobMoveFormat,
    jobTrashFormat,
    jobEraseFormat,
    jobExtractFormat,
    jobCompressFormat,
    jobRestoreFormat,
    jobEmptyTrash,
    jobRenameFormat,
    jobItemsFormat,
    jobQueued,
    jobWaitingForDisk,
    jobPaused,
    jobAsking,
    jobSkippedFormat,
    jobSpeedFormat,
    recoveryTitle,
    recoveryCopyFormat,
    recoveryMoveFormat,
    recoveryExtractFormat,
    recoveryRenameFormat,
    recoveryDoneFormat,
    recoveryOnlyResume,
    recoveryRollBack,
    recoveryDiscard,
    recoveryLater,
    recoveryWaitingFormat,
    recoveryLeftoversFormat,
    recoveryRemove,
    recoveryKeep,
    recoveryRefusedFormat,
    recoveryRefusedItemFormat,
    recoveryRefusedDamaged,
    recoveryRefusedOtherVersion,
    recoveryRefusedOtherUser,
    recoveryRefusedNotRegular,
    recoveryRefusedUnsafePaths,
    recoveryRefusedUnreadable,
    secondsFormat,
    minutesFormat,
    // (end of section)
    // --- columns and fuzzy finder palette
    columnBrowserName,
    columnNameFormat,
    columnLoading,
    columnPreviewPanel,
    fuzzyFinderName,
    fuzzyResultsName,
    fuzzyScanning,
    // (end of section)
    // --- application shell, sidebar and settings window
    toolbarAccessible,
    toolbarMore,
    closeTab,
    settingsTitle,
    fontSizeLabel,
    settingsSample,
    menuFile,
    menuEdit,
    menuView,
    menuGo,
    menuHelp,
    quit,
    settingsMenuItem,
    aboutMenuItem,
    aboutFormat,
    sidebarAccessible,
    paneDivider,
    leftPane,
    rightPane,
    focusLeftPane,
    focusRightPane,
    windowTitleLabel,
    // (end of section)
    // --- commander keys and trash
    trashPlace,
    trashColumnOriginal,
    trashColumnDeleted,
    restore,
    deletePermanently,
    emptyTrash,
    deleteConfirmOneFormat,
    deleteConfirmFormat,
    deleteCannotUndo,
    trashIsEmpty,
    restoreConflictOneFormat,
    restoreConflictFormat,
    deletingProgressFormat,
    restoringProgressFormat,
    trashFilterPlaceholder,
    trashItems,
    trashDateUnknown,
    trashErrorLocationFormat,
    swapPanes,
    switchPane,
    openItem,
    newFolderCommand,
    selectAll,
    showFilter,
    editPath,
    // (end of section)
    // --- locations requested by other programs
    locationsLeftOutFormat,
    locationsLeftOutOneFormat,
    // --- permissions in the info sheet
    permissionOwner,
    permissionGroup,
    permissionOthers,
    permissionRead,
    permissionWrite,
    permissionExecute,
    permissionBoxFormat,
    errorPermissionsFormat,
    openWith,
    openWithOther,
    openWithDefaultFormat,
    appChooserTitle,
    appChooserMessageFormat,
    appChooserFilter,
    appChooserAlways,
    appChooserNone,
    errorOpenWithFormat,
    errorSetDefaultAppFormat,
    viewModeIcons,
    fileGridAccessibleName,
    iconsLarger,
    iconsSmaller,
    settingsThumbnailsSection,
    settingsThumbnailRemote,
    settingsThumbnailSizeLimit,
    // (end of section)
    // --- select by pattern and file search
    selectMatching,
    deselectMatching,
    invertSelection,
    patternPlaceholder,
    patternSelect,
    patternDeselect,
    findFiles,
    searchBar,
    searchNamePlaceholder,
    searchNameGlob,
    searchNameContains,
    searchContentPlaceholder,
    searchRegex,
    searchMatchCase,
    searchMinSize,
    searchMaxSize,
    searchModified,
    searchModifiedAny,
    searchModifiedDay,
    searchModifiedWeek,
    searchModifiedMonth,
    searchKind,
    searchKindAll,
    searchKindFiles,
    searchKindFolders,
    searchHidden,
    searchFollowLinks,
    searchOneFileSystem,
    searchStop,
    searchResults,
    searchColumnFolder,
    searchColumnLine,
    searchProgressFormat,
    searchFoundFormat,
    searchFoundOne,
    searchStoppedFormat,
    searchFailedFormat,
    searchFailedItemFormat,
    searchFailedOne,
    searchTooComplex,
    searchBadRegexFormat,
    searchPlaceFormat,
    // (end of section)
    // --- servers and drives
    connectToServer,
    connectServerTitle,
    serverAddressLabel,
    serverAddressHint,
    connect,
    recentServers,
    sidebarNetwork,
    sidebarDevices,
    unmount,
    eject,
    safelyRemove,
    forgetServer,
    passwordTitle,
    userNameLabel,
    domainLabel,
    passwordLabel,
    connectAnonymously,
    rememberNever,
    rememberSession,
    rememberForever,
    questionTitle,
    errorConnectFormat,
    errorUnsupportedAddressFormat,
    errorNoGvfs,
    errorNoFuseFormat,
    errorServerAddressFormat,
    errorConnectManyFormat,
    andMoreFormat,
    serversLeftOutFormat,
    openManyTitleFormat,
    openManyDetailFormat,
    openAll,
    errorServerNotAnswering,
    errorUnmountFormat,
    errorInUseFormat,
    errorInUseByFormat,
    errorMountVolumeFormat,
    deletePermanentlyFormat,
    deletePermanentlyManyFormat,
    // (end of section)
    keyCount_  // not a key; keep last
};

inline constexpr int l10nKeyCount = static_cast<int>(L10nKey::keyCount_);

class Localization {
public:
    using Key = L10nKey;

    Localization();  // the Japanese table

    static const Localization& english();
    static const Localization& japanese();

    // `japanese` and `english` give their table. `system` gives Japanese when
    // the first preferred language tag (most preferred first, e.g. "ja-JP")
    // begins with "ja", otherwise English; later tags are not looked at and an
    // empty list counts as English.
    static Localization resolve(AppLanguage language, const QStringList& preferredLanguages);

    // The table's language: `japanese` or `english`, never `system`.
    AppLanguage language() const;

    const QString& text(L10nKey key) const;

    template <typename... Args>
    QString format(L10nKey key, const Args&... args) const
    {
        return fill(text(key), {argumentText(args)...});
    }

    // The label of a language in the Settings window's picker: the table's
    // text for `system`, and the fixed, never translated "日本語" and "English".
    QString languageLabel(AppLanguage language) const;

    // The key's name as written in code ("copyToOtherPane"), for diagnostics.
    static const char* keyName(L10nKey key);

    friend bool operator==(const Localization& a, const Localization& b) { return a.m_table == b.m_table; }

private:
    struct Table;
    explicit Localization(const Table* table) : m_table(table) {}

    static QString argumentText(const QString& text) { return text; }
    template <std::integral T>
        requires(!std::same_as<T, bool>)
    static QString argumentText(T number)
    {
        if constexpr (std::is_signed_v<T>)
            return QString::number(static_cast<qlonglong>(number));
        else
            return QString::number(static_cast<qulonglong>(number));
    }
    static QString fill(const QString& pattern, std::initializer_list<QString> arguments);

    const Table* m_table;
};

}  // namespace corvane
