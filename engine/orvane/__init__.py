"""Stand-in detection engine for Orvane's tests and demo."""
