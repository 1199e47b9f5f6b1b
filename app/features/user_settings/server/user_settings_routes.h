#pragma once

#include "server/http/api_router.h"

class ServerContext;

// GET and PATCH /user-settings: the caller's UI preferences; the service
// manager's live in the settings file, every user's in user_settings.
ApiRouter createUserSettingsRouter(ServerContext &context);
