#pragma once

#include "shared/data/json_support.h"
#include "shared/data/app_user_session.h"

// The "user" object of the server's login and /auth/me answers as a
// session: the service manager when "isServiceManager" is true, otherwise a
// user whose "id" must be an integer (else the state error "auth user id
// missing"); absent members read as empty, any "userType" but "supervisor"
// as a plain user.
AppUserSession appUserSessionFromAuthUser(const Json &user);

// The member "user" of an auth answer; an absent one reads as empty.
const Json &authAnswerUser(const Json &answer);
