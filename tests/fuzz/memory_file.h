// The data file of the fuzz targets, held in memory: the file calls of the
// fuzz build act on it instead of on the disk, so that a session costs no
// system call on the data file. One file at one path, in one folder; any
// other path does not exist.
#ifndef QUILLON_TESTS_FUZZ_MEMORY_FILE_H_
#define QUILLON_TESTS_FUZZ_MEMORY_FILE_H_

#include <string>

// Makes path the data file's path (its folder exists) and bytes its content.
void SetMemoryFile(const std::string& path, const std::string& bytes);

// Removes the file; the folder stays.
void RemoveMemoryFile();

// The content of the file, and whether it exists.
const std::string& MemoryFileBytes();
bool MemoryFileExists();

// How many descriptors of the file are open: none once a session is over.
int OpenMemoryFiles();

#endif  // QUILLON_TESTS_FUZZ_MEMORY_FILE_H_
