// The places named by the editor's run-time error reports, one for each
// site that can fail, so that a report says exactly which call went wrong.
// The high half names the operation, the low half the call within it; the
// place of a data file status is found from its call and step
// (file_reports.cpp).
#ifndef QUILLON_DIALOGUE_ERROR_PLACES_H_
#define QUILLON_DIALOGUE_ERROR_PLACES_H_

#include <cstdint>

// Console.
constexpr uint32_t PlaceConsoleWrite = 0x00010001;
constexpr uint32_t PlaceConsoleRead = 0x00010002;

// Record count and creation of a missing file.
constexpr uint32_t PlaceCheckCreate = 0x00020001;
constexpr uint32_t PlaceCheckSize = 0x00020002;
constexpr uint32_t PlaceCheckClose = 0x00020003;
constexpr uint32_t PlaceCheckOpen = 0x00020004;
constexpr uint32_t PlaceCheckLock = 0x00020005;
constexpr uint32_t PlaceCheckFolderSync = 0x00020006;

// Search.
constexpr uint32_t PlaceFindRead = 0x00030001;
constexpr uint32_t PlaceFindShortRead = 0x00030002;
constexpr uint32_t PlaceFindClose = 0x00030003;
constexpr uint32_t PlaceFindOpen = 0x00030004;
constexpr uint32_t PlaceFindLock = 0x00030005;

// Append.
constexpr uint32_t PlaceAppendCreate = 0x00040001;
constexpr uint32_t PlaceAppendSize = 0x00040002;
constexpr uint32_t PlaceAppendWrite = 0x00040003;
constexpr uint32_t PlaceAppendClose = 0x00040005;
constexpr uint32_t PlaceAppendOpen = 0x00040006;
constexpr uint32_t PlaceAppendLock = 0x00040007;
constexpr uint32_t PlaceAppendSync = 0x00040008;
constexpr uint32_t PlaceAppendScan = 0x00040009;
constexpr uint32_t PlaceAppendFolderSync = 0x0004000A;
constexpr uint32_t PlaceAppendTailRead = 0x0004000B;

// Overwrite.
constexpr uint32_t PlaceSaveRead = 0x00050001;
constexpr uint32_t PlaceSaveWrite = 0x00050002;
constexpr uint32_t PlaceSaveClose = 0x00050003;
constexpr uint32_t PlaceSaveOpen = 0x00050004;
constexpr uint32_t PlaceSaveLock = 0x00050005;
constexpr uint32_t PlaceSaveSync = 0x00050006;
constexpr uint32_t PlaceSaveScan = 0x00050007;
constexpr uint32_t PlaceSaveSize = 0x00050008;

// Removal.
constexpr uint32_t PlaceRemoveSize = 0x00060001;
constexpr uint32_t PlaceRemoveCheckRead = 0x00060002;
constexpr uint32_t PlaceRemoveMoveRead = 0x00060003;
constexpr uint32_t PlaceRemoveShortRead = 0x00060004;
constexpr uint32_t PlaceRemoveMoveWrite = 0x00060005;
constexpr uint32_t PlaceRemoveCut = 0x00060006;
constexpr uint32_t PlaceRemoveClose = 0x00060007;
constexpr uint32_t PlaceRemoveOpen = 0x00060008;
constexpr uint32_t PlaceRemoveLock = 0x00060009;
constexpr uint32_t PlaceRemoveSync = 0x0006000A;
constexpr uint32_t PlaceRemoveTailRead = 0x0006000B;

// Full listing.
constexpr uint32_t PlaceListOpen = 0x00070001;
constexpr uint32_t PlaceListRead = 0x00070002;
constexpr uint32_t PlaceListShortRead = 0x00070003;
constexpr uint32_t PlaceListClose = 0x00070004;
constexpr uint32_t PlaceListLock = 0x00070005;
constexpr uint32_t PlaceListUnlock = 0x00070006;

#endif  // QUILLON_DIALOGUE_ERROR_PLACES_H_
