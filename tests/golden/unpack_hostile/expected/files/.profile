the profile
