// The four menu commands. Each runs its own dialogue to its end and returns
// to the main loop.
#ifndef QUILLON_MENU_MENU_H_
#define QUILLON_MENU_MENU_H_

// Adds users, one per pass, refusing any name a record already carries.
void AddRecords();

// Removes users found by either name, after confirmation.
void DeleteRecords();

// Changes the names of users found by either name, after confirmation.
void EditRecords();

// Shows one user found by either name, or lists every record.
void ViewRecords();

#endif  // QUILLON_MENU_MENU_H_
