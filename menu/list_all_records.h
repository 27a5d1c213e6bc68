// The full listing, 24 record lines to a page.
#ifndef QUILLON_MENU_LIST_ALL_RECORDS_H_
#define QUILLON_MENU_LIST_ALL_RECORDS_H_

// Record lines between two pager questions.
constexpr int PageLength = 24;

// Lists every record of the file in order, then asks for RETURN; stops
// without that prompt when the pager is answered N.
void ListAllRecords();

// Called after every record line: once count reaches PageLength, sets it
// back to 0 and asks "More? (Y/n): "; more is false only for N or n.
void AskMore(int& count, bool& more);

#endif  // QUILLON_MENU_LIST_ALL_RECORDS_H_
