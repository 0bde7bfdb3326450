mkdir reports
