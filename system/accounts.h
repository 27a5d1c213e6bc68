// Who may act on a shared file: whether a user belongs to a group, as the
// system's account database has it.
#ifndef QUILLON_SYSTEM_ACCOUNTS_H_
#define QUILLON_SYSTEM_ACCOUNTS_H_

// Tells whether user has group as its primary group or is listed among
// its members. A user or group the database does not know, or one whose
// entry does not fit the buffers, is no member: the answer errs on the
// side of trusting no one.
bool UserInGroup(unsigned user, unsigned group);

#endif  // QUILLON_SYSTEM_ACCOUNTS_H_
